#include "record/answers.h"

#include <nlohmann/json.hpp>

#include "base/small_file.h"
#include "engine/file_log.h"
#include "record/run_record.h"

namespace tx8conv {
namespace {

// A record is read whole; one of 10,000 files takes some tens of megabytes.
constexpr std::size_t kLargestRecord = std::size_t{1} << 30;

}  // namespace

std::optional<AnswerBook> AnswerBook::parse(std::string_view text, std::string& error) {
  const nlohmann::json record = nlohmann::json::parse(text, nullptr, false);
  if (record.is_discarded() || !record.is_object() ||
      record.value("format", std::string()) != "tx8conv-record") {
    error = "Die Datei ist kein Protokoll im JSON-Format von tx8conv.";
    return std::nullopt;
  }
  if (record.value("format_version", 0) != kRecordFormatVersion) {
    error = "Das Protokoll hat eine andere Formatversion als " +
            std::to_string(kRecordFormatVersion) + ".";
    return std::nullopt;
  }
  AnswerBook book;
  const auto files = record.find("files");
  if (files == record.end() || !files->is_array()) return book;
  for (const nlohmann::json& file : *files) {
    if (!file.is_object()) continue;
    const auto name = file.find("name");
    const auto input = file.find("input");
    const auto cycles = file.find("cycles");
    if (name == file.end() || !name->is_string() || input == file.end() || !input->is_object() ||
        !input->contains("sha256") || !(*input)["sha256"].is_string() || cycles == file.end() ||
        !cycles->is_array())
      continue;
    const std::string sha256 = (*input)["sha256"];
    for (const nlohmann::json& cycle : *cycles) {
      if (!cycle.is_object() || !cycle.contains("line") || !cycle["line"].is_number_integer() ||
          !cycle.contains("values") || !cycle["values"].is_array())
        continue;
      std::vector<GivenValue> given;
      for (const nlohmann::json& value : cycle["values"]) {
        if (!value.is_object() || !value.contains("word") || !value["word"].is_string() ||
            !value.contains("value") || !value["value"].is_number())
          continue;
        const std::string origin = value.value("origin", std::string());
        if (origin == origin_key(kTypedByUser) || origin == origin_key(kTakenFromRecord))
          given.push_back({value["word"].get<std::string>(), value["value"].get<double>()});
      }
      if (!given.empty())
        book.cycles_[{name->get<std::string>(), sha256, cycle["line"].get<long>()}] =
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
