// Decodes arbitrary escape texts, and encodes arbitrary bytes and decodes them again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "settings/escapes.h"

namespace {

void check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

// Writes every byte in the notation: parentheses doubled, control and high bytes as (n).
std::string encode(std::string_view bytes) {
  std::string text;
  for (unsigned char c : bytes) {
    if (c == '(')
      text += "((";
    else if (c == ')')
      text += "))";
    else if (c < 32 || c >= 127)
      text += "(" + std::to_string(c) + ")";
    else
      text += static_cast<char>(c);
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string decoded = tx8conv::decode_escapes(text);
  check(decoded.size() <= text.size(), "more bytes than characters");
  if (text.find_first_of("()") == std::string_view::npos)
    check(decoded == text, "a text without parentheses changed");
  const std::string round_trip = tx8conv::decode_escapes(encode(text));
  check(round_trip == text, "encoded bytes did not decode to themselves");
  return 0;
}
