// Code page 437, the character set of the screen cells and of every text the
// programs keep, and its translation to and from Unicode (UTF-8).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

char32_t Cp437ToUnicode(uint8_t code);
// The code page 437 byte of a code point, -1 when it has none.
int UnicodeToCp437(char32_t cp);
void AppendUtf8(std::string& out, char32_t cp);
std::string Cp437ToUtf8(std::string_view text);
// Characters without a code page 437 form are dropped.
std::string Utf8ToCp437(std::string_view text);
// Decodes one UTF-8 sequence at pos (advanced): its length, 0 at the end,
// -1 for a malformed byte (skipped).
int DecodeUtf8(std::string_view text, size_t& pos, char32_t& cp);
