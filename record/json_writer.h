// The writer of the record's JSON: RapidJSON's Writer, with strings that need no escaping
// copied whole. The Writer escapes a string character by character, which is most of its
// work on a record of short texts; a string without a quote, a backslash or a control
// character comes out the same either way.
#ifndef TX8CONV_RECORD_JSON_WRITER_H_
#define TX8CONV_RECORD_JSON_WRITER_H_

// Long strings are scanned for what needs escaping sixteen bytes at a time where the
// processor has SSE2; every file that includes RapidJSON's writer does so through here, so
// that all of them see the same writer.
#if defined(__SSE2__)
#define RAPIDJSON_SSE2
#endif
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace tx8conv {

// True when `text` holds a byte that a JSON string must escape: a quote, a backslash or a
// control character.
bool needs_json_escape(std::string_view text);

class JsonWriter : public rapidjson::Writer<rapidjson::StringBuffer> {
 public:
  using Writer::Writer;

  // Writes `utf8` as a key or a string value, exactly as String() would.
  bool Text(std::string_view utf8);
  // Writes `plain`, which needs no escaping (the record's own keys and words, digests), as
  // Text() would, without looking for what to escape.
  bool Plain(std::string_view plain);
  // Writes the finite `value` as a number that reads back as exactly `value`. One of at most
  // three decimals, as a program's values are, is written straight (58.4, 171.0), in the
  // form Double() gives it; Double() writes any other, at several times the cost.
  bool Real(double value);
};

// The shortest decimal with at most three decimals that reads back as exactly `value`,
// written to `text` (room for kMostShortDecimal bytes), and its size; 0 when there is none.
inline constexpr std::size_t kMostShortDecimal = 24;
std::size_t write_short_decimal(double value, char* text);

// Inline, since most of the record's texts are keys whose length is known where they are
// written: their copy is then a few moves.
namespace json_writer_detail {

// Copies `size` bytes eight at a time; the last eight of a text of eight bytes or more
// overlap the ones before them, as do the last four of a shorter one.
inline void copy_small(char* to, const char* from, std::size_t size) {
  constexpr std::size_t kWord = sizeof(std::uint64_t);
  if (size >= kWord) {
    for (std::size_t at = 0; at + kWord <= size; at += kWord)
      std::memcpy(to + at, from + at, kWord);
    std::memcpy(to + size - kWord, from + size - kWord, kWord);
  } else if (size >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + size - 4, from + size - 4, 4);
  } else {
    for (std::size_t at = 0; at < size; ++at) to[at] = from[at];
  }
}

}  // namespace json_writer_detail

inline bool JsonWriter::Plain(std::string_view plain) {
  assert(!needs_json_escape(plain));
  Prefix(rapidjson::kStringType);
  char* out = os_->Push(plain.size() + 2);
  out[0] = '"';
  json_writer_detail::copy_small(out + 1, plain.data(), plain.size());
  out[plain.size() + 1] = '"';
  return EndValue(true);
}

}  // namespace tx8conv

#endif  // TX8CONV_RECORD_JSON_WRITER_H_
