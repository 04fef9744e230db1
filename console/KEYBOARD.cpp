// The key buffer.  The backend's keys arrive through the poll; InKey and
// PeekKey are polls themselves.  "Alt held" follows the waiting key: it is
// reported while the key at the head of the buffer carries Alt and released
// at the first poll that finds none, so Alt+letter and then letting go of Alt
// look to the program as they would on a keyboard.
#include <deque>

#include "CONSOLE.h"
#include "KEYBOARD.h"

namespace {

struct WaitingKey {
    std::string text;  // one character, or NUL + scan code
    bool alt = false;
};

constexpr size_t kStuffLimit = 15;
// Room for a burst of typed or pasted keys between two polls.
constexpr size_t kBufferLimit = 256;

std::deque<WaitingKey> gKeys;
bool gAltHeld = false;
bool gBusyPoll = false;  // the poll under way is InKeyBusy's

}  // namespace

void KeyboardPush(const std::string& key, bool alt) {
    if (key.empty() || gKeys.size() >= kBufferLimit) return;
    gKeys.push_back(WaitingKey{key, alt});
}

bool KeyboardEmpty() { return gKeys.empty(); }

void KeyboardAfterPoll() { gAltHeld = !gKeys.empty() && gKeys.front().alt; }

std::string InKey() {
    ConsolePoll();
    if (gKeys.empty()) return std::string();
    std::string key = std::move(gKeys.front().text);
    gKeys.pop_front();
    return key;
}

std::string WaitKey() {
    std::string key;
    while ((key = InKey()).empty()) {
    }
    return key;
}

std::string InKeyBusy() {
    gBusyPoll = true;
    std::string key = InKey();
    gBusyPoll = false;
    return key;
}

bool KeyboardBusyPoll() { return gBusyPoll; }

int PeekKey() {
    ConsolePoll();
    return gKeys.empty() ? 0 : KeyCode(gKeys.front().text);
}

void StuffKeys(std::string_view keys) {
    if (keys.empty()) return;
    gKeys.clear();
    for (size_t i = 0; i < keys.size() && gKeys.size() < kStuffLimit; ++i) {
        if (keys[i] == '\0') {
            // NUL and the scan code after it are one extended key; a NUL at
            // the very end has no scan code and is dropped.
            if (i + 1 >= keys.size()) break;
            gKeys.push_back(WaitingKey{std::string(keys.substr(i, 2)), false});
            ++i;
        } else {
            gKeys.push_back(WaitingKey{std::string(1, keys[i]), false});
        }
    }
}

bool AltKeyDown() { return gAltHeld; }

int KeyCode(std::string_view keyText) {
    if (keyText.empty()) return 0;
    if (keyText[0] == '\0') return keyText.size() >= 2 ? -static_cast<unsigned char>(keyText[1]) : 0;
    return static_cast<unsigned char>(keyText[0]);
}

std::string ExtendedKey(int scan) {
    std::string key(1, '\0');
    key += static_cast<char>(scan & 0xFF);
    return key;
}
