#include "record/answers.h"

#include <rapidjson/document.h>

#include "base/small_file.h"
#include "engine/file_log.h"
#include "record/run_record.h"

namespace tx8conv {
namespace {

// A record is read whole; one of 10,000 files takes some tens of megabytes.
constexpr std::size_t kLargestRecord = std::size_t{1} << 30;

using JsonValue = rapidjson::Value;

// The member `key` of `object` when it is there and of the kind `is_kind` asks for; null
// otherwise. A record may come from anywhere: nothing in it is taken on trust.
const JsonValue* member(const JsonValue& object, const char* key,
                        bool (JsonValue::*is_kind)() const) {
  if (!object.IsObject()) return nullptr;
  const auto found = object.FindMember(key);
  if (found == object.MemberEnd() || !(found->value.*is_kind)()) return nullptr;
  return &found->value;
}

std::string_view text_of(const JsonValue& value) {
  return {value.GetString(), value.GetStringLength()};
}

// True when `origin` names a value that the user gave rather than a line that set it.
bool given_by_user(const JsonValue& origin) {
  return origin.IsString() && (text_of(origin) == origin_key(kTypedByUser) ||
                               text_of(origin) == origin_key(kTakenFromRecord));
}

// A value of a cycle as the record's `version` writes it: an object with its word, value and
// origin (version 1), or the tuple [word, value, origin] (version 2). All null when the value
// is not of that shape.
struct RecordedValue {
  const JsonValue* word = nullptr;
  const JsonValue* number = nullptr;
  const JsonValue* origin = nullptr;
};
RecordedValue recorded_value(const JsonValue& value, int version) {
  if (version == 1) {
    const RecordedValue recorded{member(value, "word", &JsonValue::IsString),
                                 member(value, "value", &JsonValue::IsNumber),
                                 member(value, "origin", &JsonValue::IsString)};
    if (recorded.word && recorded.number && recorded.origin) return recorded;
  } else if (value.IsArray() && value.Size() == 3 && value[0].IsString() && value[1].IsNumber()) {
    return {&value[0], &value[1], &value[2]};
  }
  return {};
}

// The typed values of one cycle of a record, or none when it has no usable list.
std::vector<GivenValue> typed_values(const JsonValue& cycle, int version) {
  std::vector<GivenValue> given;
  const JsonValue* values = member(cycle, "values", &JsonValue::IsArray);
  if (!values) return given;
  for (const JsonValue& value : values->GetArray()) {
    const RecordedValue recorded = recorded_value(value, version);
    if (recorded.origin && given_by_user(*recorded.origin))
      given.push_back({std::string(text_of(*recorded.word)), recorded.number->GetDouble()});
  }
  return given;
}

}  // namespace

std::optional<AnswerBook> AnswerBook::parse(std::string_view text, std::string& error) {
  rapidjson::Document record;
  // Iterative: however deep a record nests, it does not use up the stack.
  record.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
  const JsonValue* format =
      record.HasParseError() ? nullptr : member(record, "format", &JsonValue::IsString);
  if (!format || text_of(*format) != "tx8conv-record") {
    error = "Die Datei ist kein Protokoll im JSON-Format von tx8conv.";
    return std::nullopt;
  }
  const JsonValue* version = member(record, "format_version", &JsonValue::IsInt);
  if (!version || version->GetInt() < kOldestReadableRecordFormat ||
      version->GetInt() > kRecordFormatVersion) {
    error = "Das Protokoll hat eine Formatversion, die dieses tx8conv nicht kennt (es kennt " +
            std::to_string(kOldestReadableRecordFormat) + " bis " +
            std::to_string(kRecordFormatVersion) + ").";
    return std::nullopt;
  }
  AnswerBook book;
  const JsonValue* files = member(record, "files", &JsonValue::IsArray);
  if (!files) return book;
  for (const JsonValue& file : files->GetArray()) {
    const JsonValue* name = member(file, "name", &JsonValue::IsString);
    const JsonValue* input = member(file, "input", &JsonValue::IsObject);
    const JsonValue* sha256 = input ? member(*input, "sha256", &JsonValue::IsString) : nullptr;
    const JsonValue* cycles = member(file, "cycles", &JsonValue::IsArray);
    if (!name || !sha256 || !cycles) continue;
    for (const JsonValue& cycle : cycles->GetArray()) {
      const JsonValue* line = member(cycle, "line", &JsonValue::IsInt);
      if (!line) continue;
      std::vector<GivenValue> given = typed_values(cycle, version->GetInt());
      if (!given.empty())
        book.cycles_[{std::string(text_of(*name)), std::string(text_of(*sha256)), line->GetInt()}] =
            std::move(given);
    }
  }
  return book;
}

const std::vector<GivenValue>* AnswerBook::find(std::string_view name, std::string_view sha256,
                                                long line) const {
  const auto found = cycles_.find(std::make_tuple(std::string(name), std::string(sha256), line));
  return found == cycles_.end() ? nullptr : &found->second;
}

bool AnswerBook::fill(const std::vector<GivenValue>& given, PartingParameters& parting) {
  PartingParameters filled = parting;
  for (const CycleValueField& field : cycle_value_fields(filled.parameter_set)) {
    for (const GivenValue& value : given) {
      if (value.word != field.word || !(value.value >= 0)) continue;
      filled.*field.value = value.value;
      filled.origins.*field.origin = kTakenFromRecord;
    }
    if (filled.*field.value < 0) return false;
  }
  parting = std::move(filled);
  return true;
}

std::optional<AnswerBook> load_answers(const std::string& path, std::string& error) {
  SmallFile file = read_small_file(path, kLargestRecord);
  if (file.status != SmallFileStatus::kRead) {
    error = "Das Protokoll " + path + " kann nicht gelesen werden.";
    return std::nullopt;
  }
  std::optional<AnswerBook> book = AnswerBook::parse(file.bytes, error);
  if (!book) error = "Das Protokoll " + path + " ist nicht verwendbar: " + error;
  return book;
}

}  // namespace tx8conv
