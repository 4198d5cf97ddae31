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
  for (int byte = 0; byte < 256; ++byte) texts.emplace_back(1, static_cast<char>(byte));
  // A character to escape at each place of strings around the writer's 16-byte blocks.
  for (const char special : {'"', '\\', '\n', '\0', '\x1f'})
    for (const std::size_t size : {15u, 16u, 17u, 33u})
      for (std::size_t at = 0; at < size; ++at) {
        std::string text(size, 'a');
        text[at] = special;
        texts.push_back(text);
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
    EXPECT_EQ(written<JsonWriter>(text, [](auto& writer, auto& t) { writer.Text(t); }), expected)
        << "text of " << text.size() << " bytes, first " << int(text.empty() ? -1 : text[0]);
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
