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
};

}  // namespace tx8conv

#endif  // TX8CONV_RECORD_JSON_WRITER_H_
