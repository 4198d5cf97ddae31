// Paths and texts are UTF-8 everywhere in the program (base/native_path.h); what the user
// sees as a character may take several bytes.
#ifndef TX8CONV_BASE_UTF8_H_
#define TX8CONV_BASE_UTF8_H_

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace tx8conv {

// The number of characters of the UTF-8 text `text`: its bytes that do not continue a
// character. A malformed sequence counts as many characters as it has lead bytes.
inline std::size_t count_characters(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

}  // namespace tx8conv

#endif  // TX8CONV_BASE_UTF8_H_
