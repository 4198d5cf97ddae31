// The escape notation of the prefix and suffix texts, through which any byte can be typed.
//
//   "(("                                  one '('
//   "))"                                  one ')'
//   '(' + 0 to 3 decimal digits + ')'     the byte of that value, at most 255; "()" is 0
//   any other byte                        itself
//
// Any other use of a parenthesis (an unclosed '(', a lone ')', more than three characters
// or a non-digit between the parentheses, a value above 255) makes the whole text invalid.
// Input and output are bytes (Windows-1252); the output may hold zero bytes.
#ifndef TX8CONV_SETTINGS_ESCAPES_H_
#define TX8CONV_SETTINGS_ESCAPES_H_

#include <string>
#include <string_view>

namespace tx8conv {

// The bytes that `text` stands for. Returns an empty string for an empty or invalid text:
// either way nothing is to be written.
std::string decode_escapes(std::string_view text);

}  // namespace tx8conv

#endif  // TX8CONV_SETTINGS_ESCAPES_H_
