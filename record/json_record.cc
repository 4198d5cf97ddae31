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
  Json lines = Json::array();
  for (const LoggedLine& line : log.lines)
    lines.push_back({{"line", line.line_number},
                     {"before", cp1252_to_utf8(line.before)},
                     {"after", cp1252_to_utf8(line.after)}});
  json["changed_lines"] = std::move(lines);
  json["changed_lines_not_shown"] = log.lines_not_kept;
  json["cycles_built"] = outcome.stats.cycles_built;
  Json cycles = Json::array();
  for (const LoggedCycle& cycle : log.cycles) {
    Json values = Json::array();
    for (const LoggedValue& value : cycle.values) {
      Json entry = {
          {"word", value.word}, {"value", value.value}, {"origin", origin_key(value.origin)}};
      if (value.origin > 0) entry["line"] = value.origin;
      values.push_back(std::move(entry));
    }
    cycles.push_back({{"line", cycle.line_number},
                      {"block", cp1252_to_utf8(cycle.block)},
                      {"values", std::move(values)}});
  }
  json["cycles"] = std::move(cycles);
  json["cycles_not_shown"] = log.cycles_not_kept;
  json["calls_mapped"] = outcome.stats.calls_mapped;
  Json calls = Json::array();
  for (const LoggedCall& call : log.calls)
    calls.push_back({{"number", cp1252_to_utf8(call.digits)},
                     {"name", cp1252_to_utf8(call.replacement)},
                     {"count", call.count}});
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

  void add(const RecordedFile& file) override {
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
