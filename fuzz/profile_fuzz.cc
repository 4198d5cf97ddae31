// Parses arbitrary bytes as a profile file, sets one value and reads everything back: the
// new value must read back, and every other key of every section must keep its value.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "settings/profile.h"

namespace {

void check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

// The names of the sections of `bytes`, as "[name]" lines give them.
std::vector<std::string> section_names(std::string_view bytes) {
  std::vector<std::string> names;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t end = bytes.find('\n', pos);
    if (end == std::string_view::npos) end = bytes.size();
    const std::string_view line = bytes.substr(pos, end - pos);
    const std::size_t open = line.find('['), close = line.find(']');
    if (open != std::string_view::npos && close != std::string_view::npos && open < close)
      names.emplace_back(line.substr(open + 1, close - open - 1));
    pos = end + 1;
  }
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tx8conv;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const ProfileText before = parse_profile(bytes);
  const std::string value = "v" + std::to_string(size);
  const ProfileText after = parse_profile(profile_with_value(before, "TX8", "sub1", value));
  check(profile_string(after, "TX8", "sub1", "", 260) == value, "the written value is lost");
  std::vector<std::string> sections = section_names(bytes);
  sections.push_back("TX8");
  for (const std::string& section : sections) {
    for (const std::string_view key : profile_key_names(before, section)) {
      if (profile_names_equal(section, "TX8") && profile_names_equal(key, "sub1")) continue;
      check(profile_string(after, section, key, "\x01missing", 1 << 20) ==
                profile_string(before, section, key, "\x01missing", 1 << 20),
            "another key changed");
    }
  }
  return 0;
}
