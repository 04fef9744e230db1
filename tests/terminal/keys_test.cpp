// The terminal key decoder: byte sequences of xterm, tmux/screen, rxvt and
// the Linux console, and SGR mouse reports, to the console's key strings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TERMKEYS.h"

namespace {

// Feeds raw terminal bytes to a KeyDecoder and compares the decoded events, rendered as text, with
// the text expected. DecodeTerminalInput appends events to a caller's vector and may hold back an
// unfinished sequence in the decoder; FlushTerminalInput stands for the escape delay running out
// and settles what is held. One shared table is run twice, with each entry given whole and then a
// byte at a time, so both ways of arriving must give the same keys. The remaining tests look at
// the held state itself: a lone Esc, prefixes that end early and a sequence that never ends.
std::string Join(const std::vector<InputEvent>& events) {
    std::string s;
    for (const InputEvent& e : events) {
        // The separator goes only between events, so no events give an empty string, which is what
        // the table expects for input that yields no key.
        if (!s.empty()) s += " | ";
        s += DescribeKey(e);
    }
    return s;
}

// All of bytes at once, then the escape delay passes.
std::string DecodeAll(const std::string& bytes) {
    // A new decoder for each call, so bytes left pending by one case cannot change the next.
    KeyDecoder d;
    std::vector<InputEvent> out;
    DecodeTerminalInput(d, bytes, out);
    // Without the flush a trailing Esc would stay held in the decoder and never reach out.
    FlushTerminalInput(d, out);
    return Join(out);
}

// The same bytes one read at a time, as a slow link delivers them.
std::string DecodeBytewise(const std::string& bytes) {
    KeyDecoder d;
    std::vector<InputEvent> out;
    // The flush comes only after the last byte. Flushing inside the loop would turn the Esc of
    // "\x1b[A" into a key of its own and the rest into typed text.
    for (char c : bytes) DecodeTerminalInput(d, std::string(1, c), out);
    FlushTerminalInput(d, out);
    return Join(out);
}

// One input and its expected events in Join's form. A string literal converted to bytes ends at
// its first NUL, so the Ctrl+Space entry builds its string by length instead.
struct Case {
    const char* what;
    std::string bytes;
    const char* expected;
};

const std::vector<Case>& Cases() {
    // An extended key is written "0,code". In xterm sequences the modifier parameter is 2 for
    // Shift, 3 for Alt and 5 for Ctrl. Mouse reports give column before row, but the expected text
    // has row first: "<0;10;5M" becomes "5 10". The legacy form adds 32 to each value, so '*' (42)
    // is column 10 and '%' (37) is row 5. Literals such as "\x1b" "c" are split because a hex
    // escape would otherwise take in the following c.
    static const std::vector<Case> cases = {
        // xterm
        {"xterm F1", "\x1bOP", "0,59"},
        {"xterm F2", "\x1bOQ", "0,60"},
        {"xterm F3", "\x1bOR", "0,61"},
        {"xterm F4", "\x1bOS", "0,62"},
        {"xterm F5", "\x1b[15~", "0,63"},
        {"xterm F6", "\x1b[17~", "0,64"},
        {"xterm F7", "\x1b[18~", "0,65"},
        {"xterm F8", "\x1b[19~", "0,66"},
        {"xterm F9", "\x1b[20~", "0,67"},
        {"xterm F10", "\x1b[21~", "0,68"},
        {"xterm Shift+F3", "\x1b[1;2R", "0,86"},
        {"xterm Ctrl+F5", "\x1b[15;5~", "0,98"},
        {"xterm Up", "\x1b[A", "0,72"},
        {"xterm Down", "\x1b[B", "0,80"},
        {"xterm Right", "\x1b[C", "0,77"},
        {"xterm Left", "\x1b[D", "0,75"},
        {"application cursor Up", "\x1bOA", "0,72"},
        {"xterm Home", "\x1b[H", "0,71"},
        {"xterm End", "\x1b[F", "0,79"},
        {"application Home", "\x1bOH", "0,71"},
        {"PgUp", "\x1b[5~", "0,73"},
        {"PgDn", "\x1b[6~", "0,81"},
        {"Ins", "\x1b[2~", "0,82"},
        {"Del", "\x1b[3~", "0,83"},
        {"xterm Ctrl+Left", "\x1b[1;5D", "0,115"},
        {"xterm Ctrl+Right", "\x1b[1;5C", "0,116"},
        {"xterm Ctrl+Home", "\x1b[1;5H", "0,119"},
        {"xterm Ctrl+End", "\x1b[1;5F", "0,117"},
        {"xterm Ctrl+PgUp", "\x1b[5;5~", "0,132"},
        {"xterm Ctrl+PgDn", "\x1b[6;5~", "0,118"},
        {"Shift+Tab", "\x1b[Z", "0,15"},
        {"xterm Shift+Left", "\x1b[1;2D", "52"},
        {"xterm Shift+Right", "\x1b[1;2C", "54"},
        {"xterm Shift+Up", "\x1b[1;2A", "56"},
        {"xterm Shift+Down", "\x1b[1;2B", "50"},
        {"xterm Shift+Home", "\x1b[1;2H", "55"},
        {"xterm Shift+End", "\x1b[1;2F", "49"},
        {"xterm Shift+PgUp", "\x1b[5;2~", "57"},
        {"xterm Shift+PgDn", "\x1b[6;2~", "51"},
        {"xterm modified other keys Ctrl+A", "\x1b[27;5;97~", "1"},
        {"code and modifiers form Alt+x", "\x1b[120;3u", "0,45 alt"},
        // tmux and screen
        {"tmux Home", "\x1b[1~", "0,71"},
        {"tmux End", "\x1b[4~", "0,79"},
        // rxvt
        {"rxvt F1", "\x1b[11~", "0,59"},
        {"rxvt F4", "\x1b[14~", "0,62"},
        {"rxvt Home", "\x1b[7~", "0,71"},
        {"rxvt End", "\x1b[8~", "0,79"},
        {"rxvt Ctrl+Left", "\x1bOd", "0,115"},
        {"rxvt Ctrl+Right", "\x1bOc", "0,116"},
        {"rxvt Ctrl+Home", "\x1b[7^", "0,119"},
        {"rxvt Ctrl+End", "\x1b[8^", "0,117"},
        {"rxvt Ctrl+PgUp", "\x1b[5^", "0,132"},
        {"rxvt Ctrl+PgDn", "\x1b[6^", "0,118"},
        {"rxvt Shift+Left", "\x1b[d", "52"},
        {"rxvt Shift+Right", "\x1b[c", "54"},
        {"rxvt Shift+Home", "\x1b[7$", "55"},
        {"rxvt Shift+F3", "\x1b[25~", "0,86"},
        {"rxvt Alt+Up is Up", "\x1b\x1b[A", "0,72"},
        // Linux console
        {"linux F1", "\x1b[[A", "0,59"},
        {"linux F5", "\x1b[[E", "0,63"},
        {"application keypad 7", "\x1bOw", "55"},
        // plain bytes
        {"Enter", "\r", "13"},
        {"Backspace DEL", "\x7f", "8"},
        {"Backspace ^H", "\x08", "8"},
        {"Tab", "\t", "9"},
        {"Ctrl+A", "\x01", "1"},
        {"Ctrl+Z", "\x1a", "26"},
        {"Ctrl+Space has no key", std::string(1, '\0'), ""},
        {"text", "ab", "97 | 98"},
        {"text then F3", "ab\x1bOR", "97 | 98 | 0,61"},
        // Alt via the Esc prefix
        {"Alt+c", "\x1b" "c", "0,46 alt"},
        {"Alt+C", "\x1b" "C", "0,46 alt"},
        {"Alt+X", "\x1bx", "0,45 alt"},
        {"Alt+Q first of the row", "\x1bq", "0,16 alt"},
        {"Alt+M last of the row", "\x1bm", "0,50 alt"},
        {"Alt+1", "\x1b" "1", "0,120 alt"},
        {"Alt+5", "\x1b" "5", "0,124 alt"},
        {"Alt+0", "\x1b" "0", "0,129 alt"},
        {"Alt+Backspace", "\x1b\x7f", "8 alt"},
        // UTF-8 typing
        {"e acute", "\xc3\xa9", "130"},
        {"box line", "\xe2\x94\x80", "196"},
        {"euro has no code", "\xe2\x82\xac", ""},
        {"smiley glyph is no control key", "\xe2\x98\xba", ""},
        {"stray continuation byte", "\x80" "a", "97"},
        // SGR mouse
        {"mouse press", "\x1b[<0;10;5M", "mouse press 5 10"},
        {"mouse release", "\x1b[<0;10;5m", "mouse release 5 10"},
        {"mouse drag", "\x1b[<32;11;5M", "mouse drag 5 11"},
        {"mouse right", "\x1b[<2;3;4M", "mouse right 4 3"},
        {"mouse right release", "\x1b[<2;3;4m", "mouse right release 4 3"},
        {"mouse wheel ignored", "\x1b[<64;1;1M", ""},
        {"mouse with Ctrl held", "\x1b[<16;80;25M", "mouse press 25 80"},
        {"legacy mouse press and release", "\x1b[M *%\x1b[M#*%",
         "mouse press 5 10 | mouse release 5 10"},
        // unknown or broken sequences are dropped, what follows survives
        {"unknown tilde code", "\x1b[99~a", "97"},
        {"focus report", "\x1b[I", ""},
        {"sequence broken by a control byte", "\x1b[1;\x01", "1"},
        {"unfinished mouse report", "\x1b[<0;10", ""},
    };
    return cases;
}

TEST(TerminalKeys, DecodesEveryDialect) {
    for (const Case& c : Cases()) {
        EXPECT_EQ(DecodeAll(c.bytes), c.expected) << c.what;
    }
}

// Every prefix of a sequence has to survive between calls here, including the first byte of a
// UTF-8 character.
TEST(TerminalKeys, SequencesSplitAcrossReads) {
    for (const Case& c : Cases()) {
        EXPECT_EQ(DecodeBytewise(c.bytes), c.expected) << c.what;
    }
}

// Esc alone may be the key or the start of a longer sequence, so no event may appear until the
// flush decides.
TEST(TerminalKeys, LoneEscWaitsForTheDelay) {
    KeyDecoder d;
    std::vector<InputEvent> out;
    DecodeTerminalInput(d, "\x1b", out);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(DecoderWaiting(d));
    FlushTerminalInput(d, out);
    EXPECT_EQ(Join(out), "27");
    // If Esc were still held, the next c would come out as "0,46 alt" rather than 99.
    EXPECT_FALSE(DecoderWaiting(d));
    // After the delay a following letter is a letter, not Alt with it.
    DecodeTerminalInput(d, "c", out);
    // The vector is never cleared, so the earlier 27 is still in front.
    EXPECT_EQ(Join(out), "27 | 99");
}

// These inputs are valid beginnings of longer sequences. The flush reads "\x1b[" as Alt with [
// (91), while half a UTF-8 character yields nothing.
TEST(TerminalKeys, EscPrefixesTakenAsTypedAfterTheDelay) {
    const Case cases[] = {
        {"Esc twice", "\x1b\x1b", "27 | 27"},
        {"Alt+[", "\x1b[", "91 alt"},
        {"Alt+O", "\x1bO", "0,24 alt"},
        {"unfinished character", "\xc3", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(DecodeAll(c.bytes), c.expected) << c.what;
}

TEST(TerminalKeys, EndlessSequenceIsDroppedNotHoarded) {
    KeyDecoder d;
    std::vector<InputEvent> out;
    std::string junk = "\x1b[";
    // Two bytes a round make 402 with the introducer, and no final byte ever closes the sequence.
    for (int i = 0; i < 200; ++i) junk += "1;";
    DecodeTerminalInput(d, junk, out);
    DecodeTerminalInput(d, "a", out);
    // Checked before the flush, while the decoder may still be holding input.
    EXPECT_LE(d.pending.size(), 40u);
    FlushTerminalInput(d, out);
    // The garbage yields no keys that look like extended keys.
    for (const InputEvent& e : out) EXPECT_NE(e.key.size(), 2u) << DescribeKey(e);
}

}  // namespace
