// Paths and texts are UTF-8 everywhere in the program (base/native_path.h); what the user
// sees as a character may take several bytes.
//
// File names are compared as the Windows file systems compare them, where shops keep their
// programs: one character at a time, letter case ignored for the letters of Latin-1 and
// Latin Extended-A (ä and Ä, é and É, š and Š, ...) as well as A to Z.
#ifndef TX8CONV_BASE_UTF8_H_
#define TX8CONV_BASE_UTF8_H_

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace tx8conv {

// The number of characters of the UTF-8 text `text`: its bytes that do not continue a
// character. A malformed sequence counts as many characters as it has lead bytes.
inline std::size_t count_characters(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// Code points above this stand for a byte that begins no well-formed UTF-8 character, so
// that two such bytes compare unequal and unequal to every real character.
inline constexpr char32_t kStrayByteBase = 0x110000;

// Reads the character that starts at `text[at]` and moves `at` past it. A byte that does
// not begin a well-formed sequence is one character of its own (kStrayByteBase + byte).
char32_t next_character(std::string_view text, std::size_t& at);

// `text` with each byte that begins no well-formed UTF-8 character replaced by U+FFFD, as
// a JSON or HTML reader expects it; well-formed text comes back unchanged.
std::string well_formed_utf8(std::string_view text);

// The capital of a small letter of Latin-1 or Latin Extended-A (A-Z included), else `c`.
char32_t upper_case(char32_t c);

// `name` as a key that is equal for two names exactly when a case-insensitive file system
// takes them for the same name.
std::u32string name_key(std::string_view name);

}  // namespace tx8conv

#endif  // TX8CONV_BASE_UTF8_H_
