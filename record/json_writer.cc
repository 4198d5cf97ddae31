#include "record/json_writer.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tx8conv {

namespace {

constexpr std::array<bool, 256> kEscaped = [] {
  std::array<bool, 256> escaped{};
  for (int byte = 0; byte < 0x20; ++byte) escaped[byte] = true;
  escaped['"'] = escaped['\\'] = true;
  return escaped;
}();

}  // namespace

bool needs_json_escape(std::string_view text) {
  return std::ranges::any_of(text, [](char c) { return kEscaped[static_cast<unsigned char>(c)]; });
}

bool JsonWriter::Text(std::string_view utf8) {
  const auto size = static_cast<rapidjson::SizeType>(utf8.size());
  if (needs_json_escape(utf8)) return String(utf8.data(), size);
  Prefix(rapidjson::kStringType);
  char* out = os_->Push(utf8.size() + 2);
  out[0] = '"';
  if (!utf8.empty()) std::memcpy(out + 1, utf8.data(), utf8.size());
  out[utf8.size() + 1] = '"';
  return EndValue(true);
}

}  // namespace tx8conv
