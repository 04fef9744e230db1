// Private to console/: turns the bytes a terminal sends (keys in the dialects
// of xterm, tmux, screen, rxvt and the Linux console, UTF-8 text and SGR
// mouse reports) into the key strings and mouse events of the console.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "BACKEND.h"

// How long a lone Esc (or an unfinished sequence) waits for the rest of a
// sequence before it is taken as typed.
constexpr int kEscapeDelayMs = 50;

// Bytes read and not yet decoded, kept between reads because a sequence may
// arrive in pieces.
struct KeyDecoder {
    std::string pending;
    // Button of the last legacy (non-SGR) mouse press: its release report
    // does not say which button it was.
    int legacyButton = -1;
};

// Appends bytes and decodes every complete key or mouse report; a sequence
// that may still be completed stays pending.
void DecodeTerminalInput(KeyDecoder& decoder, std::string_view bytes,
                         std::vector<InputEvent>& out);
// True while bytes wait for the rest of their sequence.
bool DecoderWaiting(const KeyDecoder& decoder);
// The escape delay has passed: what is pending is taken as typed (a lone Esc
// is the Esc key, Esc and a character is Alt with it, the rest is dropped).
void FlushTerminalInput(KeyDecoder& decoder, std::vector<InputEvent>& out);

// The key string of one event, for tests and diagnostics: the character
// codes separated by commas, " alt" appended when Alt was held.
std::string DescribeKey(const InputEvent& event);
