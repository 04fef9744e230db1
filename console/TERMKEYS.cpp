#include "TERMKEYS.h"

#include <cstdint>

#include "CP437.h"
#include "SHARED.h"

namespace {

constexpr char kEsc = 0x1B;
// Longest escape sequence accepted; longer ones are hostile or garbage.
constexpr size_t kMaxSequence = 40;

// The keys an escape sequence can name, before modifiers are applied.
enum class Base { None, Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del, Center,
                  ShiftTab, F1 };  // F1 + n - 1 stands for Fn (n = 1..12)

struct Modifiers {
    bool shift = false, alt = false, ctrl = false;
};

// xterm style modifier parameter: 1 + (shift 1 | alt 2 | ctrl 4 | meta 8).
Modifiers FromParameter(int m) {
    Modifiers mod;
    if (m < 2) return mod;
    int bits = m - 1;
    mod.shift = (bits & 1) != 0;
    mod.alt = (bits & 2) != 0 || (bits & 8) != 0;
    mod.ctrl = (bits & 4) != 0;
    return mod;
}

void PushKey(std::vector<InputEvent>& out, std::string key, bool alt = false) {
    InputEvent e;
    e.type = InputEvent::Key;
    e.key = std::move(key);
    e.alt = alt;
    out.push_back(std::move(e));
}

void PushExtended(std::vector<InputEvent>& out, int scan, bool alt = false) {
    PushKey(out, std::string{'\0', static_cast<char>(scan)}, alt);
}

// Scan codes of the extended keys by base key, plain and with each
// modifier (the classic keyboard's codes; 0 = no such key).
struct NavCodes {
    Base base;
    int plain, ctrl, alt;
    char shifted;  // Shift with a keypad key types its digit
};
constexpr NavCodes kNav[] = {
    {Base::Up, 72, 141, 152, '8'},    {Base::Down, 80, 145, 160, '2'},
    {Base::Left, 75, 115, 155, '4'},  {Base::Right, 77, 116, 157, '6'},
    {Base::Home, 71, 119, 151, '7'},  {Base::End, 79, 117, 159, '1'},
    {Base::PgUp, 73, 132, 153, '9'},  {Base::PgDn, 81, 118, 161, '3'},
    {Base::Ins, 82, 146, 162, 0},     {Base::Del, 83, 147, 163, 0},
    {Base::Center, 0, 0, 0, '5'},
};

void PushBase(std::vector<InputEvent>& out, Base base, int fn, Modifiers mod) {
    if (base == Base::ShiftTab) {
        PushExtended(out, Scan::ShiftTab);
        return;
    }
    if (base == Base::F1) {
        if (fn < 1 || fn > 12) return;
        // F1..F10 59..68, Shift 84..93, Ctrl 94..103, Alt 104..113;
        // F11, F12 133, 134 and their Shift, Ctrl, Alt forms 135..140.
        int scan;
        if (fn <= 10) {
            scan = mod.alt ? 103 + fn : mod.ctrl ? 93 + fn : mod.shift ? 83 + fn : 58 + fn;
        } else {
            int k = fn - 11;
            scan = mod.alt ? 139 + k : mod.ctrl ? 137 + k : mod.shift ? 135 + k : 133 + k;
        }
        PushExtended(out, scan, mod.alt);
        return;
    }
    for (const NavCodes& n : kNav) {
        if (n.base != base) continue;
        if (mod.alt && n.alt != 0) {
            PushExtended(out, n.alt, true);
        } else if (mod.ctrl && n.ctrl != 0) {
            PushExtended(out, n.ctrl);
        } else if (mod.shift && n.shifted != 0) {
            PushKey(out, std::string(1, n.shifted));
        } else if (n.plain != 0) {
            PushExtended(out, n.plain);
        }
        return;
    }
}

// A typed character (Unicode code point) with modifiers, as the console's
// key string.  Characters without a code page 437 form are dropped.
void PushChar(std::vector<InputEvent>& out, char32_t cp, Modifiers mod) {
    if (cp == 0x7F || cp == 0x08) {
        PushKey(out, "\x08", mod.alt);
        return;
    }
    if (cp < 0x20) {
        if (cp == 0) return;  // Ctrl+Space: no key of its own
        if (cp == 9 && mod.shift) {
            PushExtended(out, Scan::ShiftTab);
            return;
        }
        PushKey(out, std::string(1, static_cast<char>(cp)), mod.alt);
        return;
    }
    if (cp < 0x80) {
        char c = static_cast<char>(cp);
        if (mod.alt) {
            if (int scan = AltLetterScan(c); scan != 0) {
                PushExtended(out, scan, true);
                return;
            }
            if (c >= '1' && c <= '9') {
                PushExtended(out, Scan::AltDigit1 + (c - '1'), true);
                return;
            }
            if (c == '0') {
                PushExtended(out, Scan::AltDigit1 + 9, true);
                return;
            }
        }
        if (mod.ctrl && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
            PushKey(out, std::string(1, static_cast<char>(c & 0x1F)), mod.alt);
            return;
        }
        PushKey(out, std::string(1, c), mod.alt);
        return;
    }
    // Only real characters: a Unicode form of a control code's glyph (a
    // smiley, an arrow) would otherwise type a control key.
    int code = UnicodeToCp437(cp);
    if (code >= 0x80) PushKey(out, std::string(1, static_cast<char>(code)), mod.alt);
}

enum class Result { Done, Incomplete, Invalid };

// Length of the UTF-8 sequence a lead byte starts, 0 for a byte that cannot
// lead one.
int Utf8Length(uint8_t b) {
    if (b < 0x80) return 1;
    if (b >= 0xC2 && b <= 0xDF) return 2;
    if (b >= 0xE0 && b <= 0xEF) return 3;
    if (b >= 0xF0 && b <= 0xF4) return 4;
    return 0;
}

// One UTF-8 character at text[pos]; used counts the bytes taken.
Result TakeUtf8(std::string_view text, size_t pos, size_t& used, char32_t& cp) {
    int len = Utf8Length(static_cast<uint8_t>(text[pos]));
    if (len == 0) {
        used = 1;
        return Result::Invalid;
    }
    if (pos + len > text.size()) {
        for (size_t i = pos + 1; i < text.size(); ++i) {
            if ((static_cast<uint8_t>(text[i]) & 0xC0) != 0x80) {
                used = i - pos;
                return Result::Invalid;
            }
        }
        return Result::Incomplete;
    }
    size_t p = 0;
    std::string_view one = text.substr(pos, len);
    if (DecodeUtf8(one, p, cp) != len) {
        used = 1;
        return Result::Invalid;
    }
    used = len;
    return Result::Done;
}

struct Csi {
    char prefix = 0;  // '<', '?', '>' or '=' before the parameters
    int params[8] = {0};
    int count = 0;  // parameters given
    char final = 0;
    size_t length = 0;  // bytes from the Esc
};

int Param(const Csi& c, int i, int fallback) {
    return i < c.count && c.params[i] != 0 ? c.params[i] : fallback;
}

// Parses Esc [ ... from text[pos] (pos at the Esc).
Result ParseCsi(std::string_view text, size_t pos, Csi& csi) {
    size_t i = pos + 2;
    if (i < text.size() && (text[i] == '<' || text[i] == '?' || text[i] == '>' || text[i] == '=')) {
        csi.prefix = text[i];
        ++i;
    }
    bool inParam = false;
    for (; i < text.size(); ++i) {
        if (i - pos > kMaxSequence) {
            csi.length = i - pos;
            return Result::Invalid;
        }
        unsigned char b = static_cast<unsigned char>(text[i]);
        if (b >= '0' && b <= '9') {
            if (!inParam) {
                if (csi.count < 8) csi.params[csi.count] = 0;
                ++csi.count;
                inParam = true;
            }
            if (csi.count <= 8) {
                int& p = csi.params[csi.count - 1];
                if (p < 100000) p = p * 10 + (b - '0');
            }
        } else if (b == ';' || b == ':') {
            if (!inParam) {
                if (csi.count < 8) csi.params[csi.count] = 0;
                ++csi.count;
            }
            inParam = false;
        } else if (b == '$' || (b >= 0x40 && b <= 0x7E)) {
            // rxvt ends its shifted keys with '$', otherwise an intermediate
            // byte; no terminal sends intermediates in input, so it ends here.
            csi.final = static_cast<char>(b);
            csi.length = i - pos + 1;
            if (csi.count > 8) csi.count = 8;
            return Result::Done;
        } else if (b >= 0x20 && b <= 0x2F) {
            // intermediate byte: ignored
        } else {
            csi.length = i - pos;  // the sequence breaks off here
            return Result::Invalid;
        }
    }
    return Result::Incomplete;
}

// The base key of a "number ~" code (xterm, rxvt, the Linux console, screen).
Base TildeBase(int code, int& fn, Modifiers& mod) {
    fn = 0;
    switch (code) {
        case 1: case 7: return Base::Home;
        case 2: return Base::Ins;
        case 3: return Base::Del;
        case 4: case 8: return Base::End;
        case 5: return Base::PgUp;
        case 6: return Base::PgDn;
        case 11: case 12: case 13: case 14: case 15: fn = code - 10; return Base::F1;
        case 17: case 18: case 19: case 20: case 21: fn = code - 11; return Base::F1;
        case 23: case 24: fn = code - 12; return Base::F1;
        // rxvt and the Linux console send Shift+F3..F10 as these.
        case 25: case 26: fn = code - 22; mod.shift = true; return Base::F1;
        case 28: case 29: fn = code - 23; mod.shift = true; return Base::F1;
        case 31: case 32: case 33: case 34: fn = code - 24; mod.shift = true; return Base::F1;
        default: return Base::None;
    }
}

// The base key of a letter ending Esc [ or Esc O.
Base LetterBase(char c, int& fn) {
    fn = 0;
    switch (c) {
        case 'A': return Base::Up;
        case 'B': return Base::Down;
        case 'C': return Base::Right;
        case 'D': return Base::Left;
        case 'H': return Base::Home;
        case 'F': return Base::End;
        case 'E': return Base::Center;
        case 'P': fn = 1; return Base::F1;
        case 'Q': fn = 2; return Base::F1;
        case 'R': fn = 3; return Base::F1;
        case 'S': fn = 4; return Base::F1;
        case 'Z': return Base::ShiftTab;
        default: return Base::None;
    }
}

void PushMouse(std::vector<InputEvent>& out, InputEvent::Type type, int row, int col) {
    InputEvent e;
    e.type = type;
    e.row = row;
    e.col = col;
    out.push_back(e);
}

// A mouse report: button code b (xterm encoding), cell, pressed or released.
void Mouse(std::vector<InputEvent>& out, int b, int col, int row, bool release) {
    if (col < 1 || row < 1) return;
    if (b & 64) return;  // wheel
    bool motion = (b & 32) != 0;
    int button = b & 3;
    if (motion) {
        if (button == 0) PushMouse(out, InputEvent::MouseDrag, row, col);
        else PushMouse(out, InputEvent::MouseMove, row, col);
    } else if (button == 0) {
        PushMouse(out, release ? InputEvent::MouseRelease : InputEvent::MousePress, row, col);
    } else if (button == 2) {
        PushMouse(out, release ? InputEvent::MouseRightRelease : InputEvent::MouseRightPress,
                  row, col);
    }
}

void CsiEvent(const Csi& c, std::vector<InputEvent>& out) {
    if (c.prefix == '<') {
        if ((c.final == 'M' || c.final == 'm') && c.count >= 3)
            Mouse(out, c.params[0], c.params[1], c.params[2], c.final == 'm');
        return;
    }
    if (c.prefix != 0) return;  // replies to queries: nothing typed
    int fn = 0;
    Modifiers mod;
    switch (c.final) {
        case '~': case '^': case '$': case '@': {
            int code = Param(c, 0, 0);
            if (code == 27 && c.count >= 3) {  // xterm's modified other keys
                PushChar(out, static_cast<char32_t>(c.params[2]), FromParameter(c.params[1]));
                return;
            }
            mod = FromParameter(Param(c, 1, 1));
            if (c.final == '^' || c.final == '@') mod.ctrl = true;
            if (c.final == '$' || c.final == '@') mod.shift = true;
            Base b = TildeBase(code, fn, mod);
            PushBase(out, b, fn, mod);
            return;
        }
        case 'u':  // the "code ; modifiers u" form of newer terminals
            if (c.count >= 1)
                PushChar(out, static_cast<char32_t>(c.params[0]), FromParameter(Param(c, 1, 1)));
            return;
        case 'a': case 'b': case 'c': case 'd': {  // rxvt Shift+arrows
            Base b = c.final == 'a' ? Base::Up : c.final == 'b' ? Base::Down
                   : c.final == 'c' ? Base::Right : Base::Left;
            mod.shift = true;
            PushBase(out, b, 0, mod);
            return;
        }
        default: {
            Base b = LetterBase(c.final, fn);
            if (b == Base::None) return;
            // "Esc [ 1 ; m X", or "Esc [ m X" from some older terminals.
            int m = c.count >= 2 ? c.params[1] : c.count == 1 && c.params[0] > 1 ? c.params[0] : 1;
            mod = FromParameter(m);
            PushBase(out, b, fn, mod);
        }
    }
}

// Esc O x: the function keys of xterm and screen, cursor keys in application
// mode, rxvt's Ctrl+arrows and the application keypad.
Result ParseSs3(std::string_view text, size_t pos, size_t& used, std::vector<InputEvent>& out) {
    size_t i = pos + 2;
    int params[2] = {0, 0};
    int count = 0;
    bool inParam = false;
    for (; i < text.size(); ++i) {
        char b = text[i];
        if (b >= '0' && b <= '9') {
            if (!inParam) {
                ++count;
                inParam = true;
            }
            if (count <= 2 && params[count - 1] < 1000) params[count - 1] = params[count - 1] * 10 + (b - '0');
        } else if (b == ';') {
            if (!inParam) ++count;
            inParam = false;
        } else {
            break;
        }
        if (i - pos > kMaxSequence) {
            used = i - pos;
            return Result::Invalid;
        }
    }
    if (i >= text.size()) return Result::Incomplete;
    char f = text[i];
    used = i - pos + 1;
    int m = count >= 2 ? params[1] : count == 1 ? params[0] : 1;
    Modifiers mod = FromParameter(m);
    int fn = 0;
    if (f >= 'a' && f <= 'd') {
        mod.ctrl = true;
        Base b = f == 'a' ? Base::Up : f == 'b' ? Base::Down : f == 'c' ? Base::Right : Base::Left;
        PushBase(out, b, 0, mod);
        return Result::Done;
    }
    if (f >= 'p' && f <= 'y') {
        PushKey(out, std::string(1, static_cast<char>('0' + (f - 'p'))));
        return Result::Done;
    }
    switch (f) {
        case 'M': PushKey(out, "\r"); return Result::Done;
        case 'j': PushKey(out, "*"); return Result::Done;
        case 'k': PushKey(out, "+"); return Result::Done;
        case 'l': PushKey(out, ","); return Result::Done;
        case 'm': PushKey(out, "-"); return Result::Done;
        case 'n': PushKey(out, "."); return Result::Done;
        case 'o': PushKey(out, "/"); return Result::Done;
        case 'X': PushKey(out, "="); return Result::Done;
        default: break;
    }
    Base b = LetterBase(f, fn);
    if (b == Base::None) {
        if (static_cast<unsigned char>(f) < 0x20) return Result::Invalid;
        return Result::Done;  // unknown: dropped
    }
    PushBase(out, b, fn, mod);
    return Result::Done;
}

// Decodes what it can.  final: the escape delay has passed, so nothing
// pending will be completed any more.
void Decode(KeyDecoder& d, std::vector<InputEvent>& out, bool final) {
    std::string_view t = d.pending;
    size_t i = 0;
    while (i < t.size()) {
        unsigned char b = static_cast<unsigned char>(t[i]);
        if (b != kEsc) {
            if (b < 0x80) {
                PushChar(out, b, {});
                ++i;
                continue;
            }
            size_t used = 0;
            char32_t cp = 0;
            Result r = TakeUtf8(t, i, used, cp);
            if (r == Result::Incomplete) {
                if (!final) break;
                i = t.size();  // an unfinished character is dropped
                continue;
            }
            if (r == Result::Done) PushChar(out, cp, {});
            i += used;
            continue;
        }
        // Esc: a sequence, Alt with a character, or Esc itself.
        if (i + 1 >= t.size()) {
            if (!final) break;
            PushKey(out, "\x1B");
            ++i;
            continue;
        }
        char next = t[i + 1];
        if (next == '[') {
            // The Linux console's F1..F5: Esc [ [ A..E.
            if (i + 2 < t.size() && t[i + 2] == '[') {
                if (i + 3 >= t.size()) {
                    if (!final) break;
                    i = t.size();
                    continue;
                }
                char f = t[i + 3];
                if (f >= 'A' && f <= 'E') PushBase(out, Base::F1, f - 'A' + 1, {});
                i += 4;
                continue;
            }
            if (i + 2 >= t.size()) {
                if (!final) break;
                PushChar(out, '[', Modifiers{false, true, false});  // Alt+[
                i += 2;
                continue;
            }
            Csi c;
            Result r = ParseCsi(t, i, c);
            if (r == Result::Incomplete) {
                if (!final) break;
                i = t.size();
                continue;
            }
            if (r == Result::Invalid) {
                i += c.length > 0 ? c.length : 2;
                continue;
            }
            // Legacy mouse report: Esc [ M and three bytes of 32 + value.
            if (c.final == 'M' && c.count == 0 && c.prefix == 0) {
                if (i + 6 > t.size()) {
                    if (!final) break;
                    i = t.size();
                    continue;
                }
                int cb = static_cast<unsigned char>(t[i + 3]) - 32;
                int cx = static_cast<unsigned char>(t[i + 4]) - 32;
                int cy = static_cast<unsigned char>(t[i + 5]) - 32;
                if ((cb & 3) == 3 && !(cb & 32)) {
                    if (d.legacyButton >= 0) Mouse(out, d.legacyButton, cx, cy, true);
                    d.legacyButton = -1;
                } else {
                    if (!(cb & 32) && !(cb & 64)) d.legacyButton = cb & 3;
                    Mouse(out, cb, cx, cy, false);
                }
                i += 6;
                continue;
            }
            CsiEvent(c, out);
            i += c.length;
            continue;
        }
        if (next == 'O') {
            if (i + 2 >= t.size()) {
                if (!final) break;
                PushChar(out, 'O', Modifiers{false, true, false});  // Alt+O
                i += 2;
                continue;
            }
            size_t used = 0;
            Result r = ParseSs3(t, i, used, out);
            if (r == Result::Incomplete) {
                if (!final) break;
                i = t.size();
                continue;
            }
            i += used > 0 ? used : 2;
            continue;
        }
        if (next == kEsc) {
            // rxvt sends Alt with a cursor key as Esc and the key's sequence;
            // otherwise it is Esc pressed twice.
            if (i + 2 >= t.size() && !final) break;
            if (i + 2 < t.size() && (t[i + 2] == '[' || t[i + 2] == 'O')) {
                ++i;  // the sequence that follows is the key
                continue;
            }
            PushKey(out, "\x1B");
            ++i;
            continue;
        }
        // Alt with a character.
        unsigned char nb = static_cast<unsigned char>(next);
        if (nb < 0x80) {
            PushChar(out, nb, Modifiers{false, true, false});
            i += 2;
            continue;
        }
        size_t used = 0;
        char32_t cp = 0;
        Result r = TakeUtf8(t, i + 1, used, cp);
        if (r == Result::Incomplete) {
            if (!final) break;
            i = t.size();
            continue;
        }
        if (r == Result::Done) PushChar(out, cp, Modifiers{false, true, false});
        i += 1 + used;
    }
    d.pending.erase(0, i);
    // Never let garbage without an end pile up.
    if (d.pending.size() > kMaxSequence) d.pending.clear();
}

}  // namespace

void DecodeTerminalInput(KeyDecoder& decoder, std::string_view bytes,
                         std::vector<InputEvent>& out) {
    decoder.pending.append(bytes);
    Decode(decoder, out, false);
}

bool DecoderWaiting(const KeyDecoder& decoder) { return !decoder.pending.empty(); }

void FlushTerminalInput(KeyDecoder& decoder, std::vector<InputEvent>& out) {
    Decode(decoder, out, true);
    decoder.pending.clear();
}

std::string DescribeKey(const InputEvent& event) {
    std::string s;
    switch (event.type) {
        case InputEvent::Key:
            for (unsigned char c : event.key) {
                if (!s.empty()) s += ',';
                s += std::to_string(c);
            }
            if (event.alt) s += " alt";
            return s;
        case InputEvent::MousePress: s = "mouse press"; break;
        case InputEvent::MouseRelease: s = "mouse release"; break;
        case InputEvent::MouseDrag: s = "mouse drag"; break;
        case InputEvent::MouseMove: s = "mouse move"; break;
        case InputEvent::MouseRightPress: s = "mouse right"; break;
        case InputEvent::MouseRightRelease: s = "mouse right release"; break;
        case InputEvent::Resize: return "resize";
    }
    return s + " " + std::to_string(event.row) + " " + std::to_string(event.col);
}
