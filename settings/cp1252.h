// Windows-1252, the single-byte code page of the settings files, and UTF-8, the text of
// the dialog and the command line.
//
// Bytes 0x00-0x7F and 0xA0-0xFF stand for the characters of the same number. Of 0x80-0x9F,
// 27 stand for typographic characters (0x80 is the euro sign); the five that Windows-1252
// leaves undefined, 0x81, 0x8D, 0x8F, 0x90 and 0x9D, stand for the control characters of
// the same number, as Windows maps them. So every byte string converts to UTF-8 and back
// unchanged, while some characters (U+0080, U+0100 and most beyond) have no byte.
#ifndef TX8CONV_SETTINGS_CP1252_H_
#define TX8CONV_SETTINGS_CP1252_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace tx8conv {

// Windows-1252 bytes converted to UTF-8. Every byte has a character, so this cannot fail.
std::string cp1252_to_utf8(std::string_view bytes);

// The result of converting UTF-8 text to Windows-1252.
struct Cp1252Text {
  std::string bytes;  // one byte per character; '?' for each that could not be converted
  // Where in `bytes` the first character that could not be converted stands; npos: none.
  std::size_t first_unconvertible = std::string::npos;
};

// `utf8` converted to Windows-1252. Each character Windows-1252 has no byte for, and each
// byte that is not part of a well-formed UTF-8 sequence, becomes one '?'.
Cp1252Text utf8_to_cp1252(std::string_view utf8);

}  // namespace tx8conv

#endif  // TX8CONV_SETTINGS_CP1252_H_
