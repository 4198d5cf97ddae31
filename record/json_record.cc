#include "record/json_record.h"

#include <nlohmann/json.hpp>

#include "engine/file_io.h"
#include "settings/cp1252.h"

namespace tx8conv {
namespace {

using Json = nlohmann::ordered_json;

// Names and paths are the system's UTF-8; a byte that is none shows as U+FFFD.
std::string dumped(const Json& value, int indent = -1) {
  return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

Json option_value(const RecordedOption& option) {
  return std::visit([](const auto& value) { return Json(value); }, option.value);
}

// A digest, or null for none.
Json digest(const std::string& sha256) { return sha256.empty() ? Json() : Json(sha256); }

// An empty object or array with room for `size` entries: a record of thousands of files
// builds millions of small ones, which then grow without copying.
Json object_of(std::size_t size) {
  Json json(Json::value_t::object);
  json.get_ref<Json::object_t&>().reserve(size);
  return json;
}
Json array_of(std::size_t size) {
  Json json(Json::value_t::array);
  json.get_ref<Json::array_t&>().reserve(size);
  return json;
}

Json file_json(const RecordedFile& file) {
  const FileOutcome& outcome = file.outcome;
  const FileLog& log = outcome.log;
  Json json;
  json["name"] = outcome.name;
  json["input"] = {{"path", outcome.input_path},
                   {"size", file.input_sha256.empty() ? Json() : Json(file.input_size)},
                   {"sha256", digest(file.input_sha256)}};
  json["output"] = {{"path", outcome.output_path},
                    {"size", file.output_sha256.empty() ? Json() : Json(file.output_size)},
                    {"sha256", digest(file.output_sha256)}};
  json["outcome"] = outcome_key(outcome.status);
  json["status"] = status_key(outcome.status);
  const std::string cause = shown_cause(outcome);
  json["cause"] = cause.empty() ? Json() : Json(cause);
  if (file.check) {
    json["check"] = check_key(*file.check);
    json["existing_output_sha256"] = digest(file.existing_output_sha256);
  }
  json["lines_changed"] = outcome.stats.lines_changed;
  Json lines = array_of(log.lines.size());
  for (const LoggedLine& line : log.lines) {
    Json entry = object_of(3);
    entry.emplace("line", line.line_number);
    entry.emplace("before", cp1252_to_utf8(line.before));
    entry.emplace("after", cp1252_to_utf8(line.after));
    lines.push_back(std::move(entry));
  }
  json["changed_lines"] = std::move(lines);
  json["changed_lines_not_shown"] = log.lines_not_kept;
  json["cycles_built"] = outcome.stats.cycles_built;
  Json cycles = array_of(log.cycles.size());
  for (const LoggedCycle& cycle : log.cycles) {
    Json values = array_of(cycle.values.size());
    for (const LoggedValue& value : cycle.values) {
      Json entry = object_of(4);
      entry.emplace("word", value.word);
      entry.emplace("value", value.value);
      entry.emplace("origin", origin_key(value.origin));
      if (value.origin > 0) entry.emplace("line", value.origin);
      values.push_back(std::move(entry));
    }
    Json entry = object_of(3);
    entry.emplace("line", cycle.line_number);
    entry.emplace("block", cp1252_to_utf8(cycle.block));
    entry.emplace("values", std::move(values));
    cycles.push_back(std::move(entry));
  }
  json["cycles"] = std::move(cycles);
  json["cycles_not_shown"] = log.cycles_not_kept;
  json["calls_mapped"] = outcome.stats.calls_mapped;
  Json calls = array_of(log.calls.size());
  for (const LoggedCall& call : log.calls) {
    Json entry = object_of(3);
    entry.emplace("number", cp1252_to_utf8(call.digits));
    entry.emplace("name", cp1252_to_utf8(call.replacement));
    entry.emplace("count", call.count);
    calls.push_back(std::move(entry));
  }
  json["mapped_calls"] = std::move(calls);
  json["mapped_calls_not_shown"] = log.calls_not_kept;
  json["calls_unmapped"] = outcome.stats.calls_unmapped;
  Json unmapped = Json::array();
  for (const UnmappedCall& call : outcome.stats.unmapped_calls)
    unmapped.push_back({{"line", call.line_number}, {"number", cp1252_to_utf8(call.digits)}});
  json["unmapped_calls"] = std::move(unmapped);
  return json;
}

class JsonRecord final : public RecordWriter {
 public:
  explicit JsonRecord(std::string path) : path_(std::move(path)) {}

  bool begin(const RunHeader& header) override {
    if (!output_.open(path_)) return false;
    checking_ = header.mode == RunMode::kCheck;
    Json json;
    json["format"] = "tx8conv-record";
    json["format_version"] = kRecordFormatVersion;
    json["program_version"] = header.program_version;
    json["mode"] = header.mode == RunMode::kCheck    ? "check"
                   : header.mode == RunMode::kDryRun ? "dry_run"
                                                     : "convert";
    json["started"] = header.started;
    Json options = Json::object();
    for (const RecordedOption& option : header.options) options[option.name] = option_value(option);
    json["options"] = std::move(options);
    json["map"] = {{"path", header.map.path},
                   {"present", header.map.present},
                   {"sha256", digest(header.map.sha256)},
                   {"entries", header.map.present ? Json(header.map.entries) : Json("fehlt")}};
    std::string text = dumped(json, 2);
    text.pop_back();  // the closing brace, which the files and totals come before
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return write(text + ",\n  \"files\": [");
  }

  void add(RecordedFile file) override {
    write((first_ ? "\n    " : ",\n    ") + dumped(file_json(file)));
    first_ = false;
  }

  bool finish(const RunFooter& footer) override {
    const BatchSummary& s = footer.summary;
    Json totals = {{"matched", s.matched},
                   {"converted", s.converted},
                   {"abandoned", s.abandoned},
                   {"failed", s.failed},
                   {"ended_early", s.ended_early},
                   {"interrupted_by", s.interrupted_by},
                   {"folder_unreadable", s.folder_unreadable},
                   {"lines_changed", s.lines_changed},
                   {"cycles_built", s.cycles_built},
                   {"calls_mapped", s.calls_mapped},
                   {"calls_unmapped", s.calls_unmapped}};
    if (checking_) {
      const CheckTotals& c = footer.check;
      totals["check"] = {{"current", c.current},
                         {"stale", c.stale},
                         {"missing", c.missing},
                         {"not_checkable", c.not_checkable},
                         {"failed", c.failed}};
    }
    Json json = {{"finished", footer.finished}, {"totals", std::move(totals)}};
    std::string text = dumped(json, 2);
    text.erase(0, 1);  // the opening brace: the keys go on the record's object
    write((first_ ? "]," : "\n  ],") + text + "\n");
    return ok_ && output_.commit();
  }

 private:
  bool write(const std::string& text) {
    ok_ = ok_ && output_.write(text);
    return ok_;
  }

  std::string path_;
  PendingOutput output_;
  bool ok_ = true;
  bool first_ = true;
  bool checking_ = false;
};

}  // namespace

std::unique_ptr<RecordWriter> make_json_record(const std::string& path) {
  return std::make_unique<JsonRecord>(path);
}

}  // namespace tx8conv
