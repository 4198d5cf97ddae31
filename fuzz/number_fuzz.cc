// Reads a number from arbitrary text and writes a value back in its place: the written
// text is "%g" of the value, the rest of the line is kept, and the reader takes it again.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/number.h"

namespace {

void check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tx8conv;
  if (size < 9) return 0;
  double value;
  std::memcpy(&value, data, sizeof value);
  std::string line(reinterpret_cast<const char*>(data) + 8, size - 8);

  std::size_t end = 0;
  double read = 0;
  const bool found = read_number(line, end, read);
  check(end <= line.size(), "the reader ran past the text");
  const std::string rest = line.substr(end);
  const std::string formatted = format_g(value);
  if (std::isfinite(value) && value != 0) {
    char expected[64];
    std::snprintf(expected, sizeof expected, "%g", value);
    check(formatted == expected, "format_g differs from %g");
  }

  const std::size_t length = rewrite_number(line, 0, value);
  check(length == line.size(), "the returned length is wrong");
  if (!found) return 0;
  check(line == formatted + rest, "the rewrite did not replace exactly the number");
  if (std::isfinite(value)) {
    // The reader stops at an exponent's 'e', and may go on into digits of the rest.
    const std::size_t mantissa = std::min(formatted.find('e'), formatted.size());
    std::size_t pos = 0;
    double again = 0;
    check(read_number(line, pos, again) && pos >= mantissa,
          "the written number does not read back");
  }
  return 0;
}
