// Writes arbitrary bytes as a key, a value and an array element with the record's JSON
// writer and with RapidJSON's own, which must give the same bytes; and the first eight as a
// number, which must read back as exactly the number written.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "record/json_writer.h"

namespace {

template <class Writer, class Put>
std::string written(std::string_view text, Put put) {
  rapidjson::StringBuffer buffer;
  Writer writer(buffer);
  writer.StartObject();
  put(writer, text);
  put(writer, text);
  writer.Key("list");
  writer.StartArray();
  put(writer, text);
  writer.EndArray();
  writer.EndObject();
  return {buffer.GetString(), buffer.GetSize()};
}

// Aborts unless the number written for `number` reads back as exactly it.
void check_number(double number) {
  rapidjson::StringBuffer buffer;
  tx8conv::JsonWriter writer(buffer);
  writer.Real(number);
  const std::string text(buffer.GetString(), buffer.GetSize());
  const double read = std::strtod(text.c_str(), nullptr);
  if (std::memcmp(&read, &number, sizeof number) != 0) {
    std::fprintf(stderr, "invariant broken: %s does not read back as the number written\n",
                 text.c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string expected =
      written<rapidjson::Writer<rapidjson::StringBuffer>>(text, [](auto& writer, auto t) {
        writer.String(t.data(), static_cast<rapidjson::SizeType>(t.size()));
      });
  const std::string ours =
      written<tx8conv::JsonWriter>(text, [](auto& writer, auto t) { writer.Text(t); });
  if (ours != expected) {
    std::fprintf(stderr, "invariant broken: the writer's bytes differ from RapidJSON's\n");
    std::abort();
  }
  double number;
  if (size >= sizeof number) {
    std::memcpy(&number, data, sizeof number);
    if (std::isfinite(number)) check_number(number);
  }
  return 0;
}
