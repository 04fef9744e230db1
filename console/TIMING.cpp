// Clock, ticks and delays.  The backend supplies milliseconds since the epoch
// (the virtual clock under the headless backend) and the sleeping; local time
// is applied here.  VOSK_NOW=YYYY-MM-DDTHH:MM:SS makes the terminal clock
// start at that moment and run on in real time (the headless backend starts
// its virtual clock there).
//
// Ticks are 18.2 a second: tick k begins at k * 10000 / 182 ms of local time.
// Delays sleep: Delay(n, loops) pauses n units of loops \ 44 passes of a loop
// of which CalibrateDelay counts kLoopsPerTick in one tick, about 1.25 ms a
// unit with the calibrated figure.
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

#include "CONSOLE.h"
#include "FILES.h"
#include "TIMING.h"

namespace {

constexpr int32_t kLoopsPerTick = 44000;
constexpr double kTickMs = 10000.0 / 182.0;

bool gOffsetKnown = false;
int64_t gOffsetMs = 0;
double gDelayCarryMs = 0;

// Milliseconds since the epoch as the programs see it.
// The real clock, which the terminal backend uses too; reading it does not
// open the terminal, so programs without a screen of their own (the backup
// commands) can tell the time.
int64_t RealEpochMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int64_t NowEpochMs() {
    const bool virtualClock = HeadlessRequested();
    int64_t raw = virtualClock ? ActiveBackend().NowMs() : RealEpochMs();
    if (!gOffsetKnown) {
        gOffsetKnown = true;
        int64_t start = 0;
        const char* now = std::getenv("VOSK_NOW");
        if (!virtualClock && now != nullptr && ParseVoskNow(now, start)) gOffsetMs = start - raw;
    }
    return raw + (virtualClock ? 0 : gOffsetMs);
}

struct LocalTime {
    std::tm tm{};
    int ms = 0;
};

LocalTime Local() {
    int64_t ms = NowEpochMs();
    std::time_t secs = static_cast<std::time_t>(ms / 1000);
    LocalTime t;
    localtime_r(&secs, &t.tm);
    t.ms = static_cast<int>(ms % 1000);
    return t;
}

// Local time as milliseconds counted on from the epoch, so that days start at
// multiples of 86 400 000 and tick boundaries fall on midnight.
int64_t LocalMs() {
    int64_t ms = NowEpochMs();
    std::time_t secs = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    localtime_r(&secs, &tm);
    return ms + static_cast<int64_t>(tm.tm_gmtoff) * 1000;
}

int64_t MsSinceMidnight() {
    LocalTime t = Local();
    return (t.tm.tm_hour * 3600 + t.tm.tm_min * 60 + t.tm.tm_sec) * int64_t{1000} + t.ms;
}

void SleepWhole(int64_t ms) {
    if (ms <= 0) return;
    if (!ConsoleIsOpen() && !HeadlessRequested()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return;
    }
    // What was drawn is shown before a pause long enough to be seen; short
    // pauses between the steps of an effect update at the usual rate.
    ConsoleFlush(ms >= 16);
    ActiveBackend().Sleep(static_cast<int>(std::min<int64_t>(ms, INT_MAX)));
}

}  // namespace

bool ParseVoskNow(const char* text, int64_t& epochMs) {
    int y, mo, d, h, mi, s;
    char tail;
    if (std::sscanf(text, "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6)
        return false;
    if (y < 1970 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59 ||
        h < 0 || mi < 0 || s < 0)
        return false;
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    tm.tm_isdst = -1;
    std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) return false;
    // A day past the end of its month is not a date.
    if (tm.tm_mday != d) return false;
    epochMs = static_cast<int64_t>(t) * 1000;
    return true;
}

int MsToNextSecond() {
    // Local time differs from the epoch by whole seconds.
    const int64_t ms = NowEpochMs();
    return static_cast<int>(1000 - ((ms % 1000) + 1000) % 1000);
}

int32_t TickCount() { return static_cast<int32_t>(MsSinceMidnight() * 182 / 10000); }

void WaitTicks(int n) {
    if (n <= 0) return;
    int64_t now = LocalMs();
    int64_t tick = now * 182 / 10000;
    // First millisecond of tick (tick + n).
    int64_t target = ((tick + n) * 10000 + 181) / 182;
    SleepWhole(target - now);
}

int32_t CalibrateDelay() {
    // Wait for the start of a tick, then let one whole tick pass.
    WaitTicks(2);
    return kLoopsPerTick;
}

void Delay(int n, int32_t loops) {
    if (n <= 0 || loops < 44) return;
    double passes = static_cast<double>(n) * static_cast<double>(loops / 44);
    gDelayCarryMs += passes * kTickMs / kLoopsPerTick;
    double whole = std::floor(gDelayCarryMs);
    gDelayCarryMs -= whole;
    SleepWhole(static_cast<int64_t>(std::min(whole, 1e9)));
}

int DosVersion() {
    SetDosError(0);
    return 330;
}

double TimerSeconds() { return static_cast<double>(MsSinceMidnight()) / 1000.0; }

std::string DateText() {
    LocalTime t = Local();
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", t.tm.tm_mon + 1, t.tm.tm_mday,
                  t.tm.tm_year + 1900);
    return buf;
}

std::string TimeText() {
    LocalTime t = Local();
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.tm.tm_hour, t.tm.tm_min, t.tm.tm_sec);
    return buf;
}

void Today(int& year, int& month, int& day) {
    LocalTime t = Local();
    year = t.tm.tm_year + 1900;
    month = t.tm.tm_mon + 1;
    day = t.tm.tm_mday;
}

int64_t MonotonicMs() {
    if (HeadlessRequested()) return ActiveBackend().NowMs();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SleepMs(int ms) { SleepWhole(ms); }

void Bell() { ActiveBackend().Bell(); }
