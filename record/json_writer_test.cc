#include "record/json_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tx8conv {
namespace {

// An object with `text` as a key and as a value, and as an element of an array.
template <class Writer, class Put>
std::string written(const std::string& text, Put put) {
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

std::vector<std::string> sample_texts() {
  std::vector<std::string> texts = {"", "line", "N10 G1 X50.2 D1.3", "Ä ü ß €",
                                    std::string(64, 'f')};
  // Every byte at every place of texts that the writer looks at in words of eight bytes,
  // halves of four or single bytes; and every pair of bytes side by side, where what one
  // byte borrows from the next could hide or fake a byte to escape.
  for (int byte = 0; byte < 256; ++byte) {
    for (std::size_t size = 1; size <= 17; ++size)
      for (std::size_t at = 0; at < size; ++at) {
        std::string text(size, 'a');
        text[at] = static_cast<char>(byte);
        texts.push_back(text);
      }
    for (int next = 0; next < 256; ++next) {
      std::string text = "abcdefghij";
      text[3] = static_cast<char>(byte);
      text[4] = static_cast<char>(next);
      texts.push_back(text);
    }
  }
  return texts;
}

// Copying a string whole gives exactly what RapidJSON's own escaping gives, for every byte.
TEST(JsonWriterTest, WritesWhatRapidJsonWrites) {
  for (const std::string& text : sample_texts()) {
    const std::string expected =
        written<rapidjson::Writer<rapidjson::StringBuffer>>(text, [](auto& writer, auto& t) {
          writer.String(t.data(), static_cast<rapidjson::SizeType>(t.size()));
        });
    ASSERT_EQ(written<JsonWriter>(text, [](auto& writer, auto& t) { writer.Text(t); }), expected)
        << testing::PrintToString(text);
    if (!needs_json_escape(text)) {
      ASSERT_EQ(written<JsonWriter>(text, [](auto& writer, auto& t) { writer.Plain(t); }), expected)
          << testing::PrintToString(text);
    }
  }
}

TEST(JsonWriterTest, TellsWhatNeedsEscaping) {
  EXPECT_FALSE(needs_json_escape(""));
  EXPECT_FALSE(needs_json_escape("N10 G1 X50.2 D1.3 (Ä)"));
  for (const char c : {'"', '\\', '\0', '\n', '\x1f'})
    EXPECT_TRUE(needs_json_escape(std::string("N10 G1") + c)) << int(c);
}

}  // namespace
}  // namespace tx8conv
