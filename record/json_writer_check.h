// What the record's JSON writer is held to, shared by its test and its fuzz target: a text
// comes out as RapidJSON's own writer writes it, in every place a text can stand, and a
// number reads back as exactly the number written.
#ifndef TX8CONV_RECORD_JSON_WRITER_CHECK_H_
#define TX8CONV_RECORD_JSON_WRITER_CHECK_H_

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "record/json_writer.h"

namespace tx8conv::json_writer_check {

// An object with `text` as a key and as a value, and twice as an element of an array,
// each written by `put(writer, text)` with a `Writer`.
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
  put(writer, text);
  writer.EndArray();
  writer.EndObject();
  return {buffer.GetString(), buffer.GetSize()};
}

// `text` in every place, as RapidJSON's String() writes it.
inline std::string written_by_rapidjson(std::string_view text) {
  return written<rapidjson::Writer<rapidjson::StringBuffer>>(text, [](auto& writer, auto t) {
    writer.String(t.data(), static_cast<rapidjson::SizeType>(t.size()));
  });
}

// The number JsonWriter::Real() writes for `value`.
inline std::string real_written(double value) {
  rapidjson::StringBuffer buffer;
  JsonWriter writer(buffer);
  writer.Real(value);
  return {buffer.GetString(), buffer.GetSize()};
}

// True when the number `text` reads back as exactly `value`, bit for bit.
inline bool reads_back(const std::string& text, double value) {
  const double read = std::strtod(text.c_str(), nullptr);
  return std::memcmp(&read, &value, sizeof value) == 0;
}

}  // namespace tx8conv::json_writer_check

#endif  // TX8CONV_RECORD_JSON_WRITER_CHECK_H_
