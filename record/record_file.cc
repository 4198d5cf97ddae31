/*
 * Turns the options file's record setting into a record file and builds the writer for it,
 * choosing the format from the name's ending. record_path_for_setting sends a folder to
 * record_in_folder, which makes a new HTML file there; any other name must pass record_format_of
 * and can_write_record. make_record_writer picks the format from the name again and hands the
 * chosen writer to in_background.
 */
#include "record/record_file.h"

#include <ctime>
#include <filesystem>

#include "base/native_path.h"
#include "record/background_record.h"
#include "record/html_record.h"
#include "record/json_record.h"

namespace tx8conv {
namespace {

namespace fs = std::filesystem;

bool ends_with_ignoring_case(std::string_view text, std::string_view end) {
  if (text.size() < end.size()) return false;
  // Only the last end.size() bytes are compared, and only `text` is lowered, so `end` must be
  // lowercase: "R.JSON" matches ".json".
  text.remove_prefix(text.size() - end.size());
  for (std::size_t i = 0; i < end.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != end[i]) return false;
  }
  return true;
}

}  // namespace

std::optional<RecordFormat> record_format_of(std::string_view path) {
  if (ends_with_ignoring_case(path, ".json")) return RecordFormat::kJson;
  if (ends_with_ignoring_case(path, ".html")) return RecordFormat::kHtml;
  return std::nullopt;
}

bool can_write_record(const std::string& path) {
  std::error_code error;
  const fs::path file = to_path(path);
  // A status that cannot be read counts as no folder. An empty parent, as for a bare name like
  // "r.json", means the current folder.
  if (fs::is_directory(file, error)) return false;
  const fs::path parent = file.parent_path();
  return fs::is_directory(parent.empty() ? fs::path(".") : parent, error);
}

std::string record_in_folder(const std::string& folder, std::int64_t seconds) {
  const auto time = static_cast<std::time_t>(seconds);
  std::tm parts{};
#ifdef _WIN32
  localtime_s(&parts, &time);
#else
  localtime_r(&time, &parts);
#endif
  char stamp[32];
  // The stamp is 17 characters long, so it fits in 32.
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", &parts);
  const std::string stem = join_path(folder, std::string("tx8conv-") + stamp);
  std::string path = stem + ".html";
  std::error_code error;
  // Tries "-2", "-3", ... until a name is free; an error from exists() counts as free.
  for (int n = 2; fs::exists(to_path(path), error); ++n)
    path = stem + "-" + std::to_string(n) + ".html";
  return path;
}

std::optional<std::string> record_path_for_setting(const std::string& setting,
                                                   const std::string& startup_folder,
                                                   std::int64_t seconds, std::string& problem) {
  if (setting.empty()) return std::nullopt;
  const std::string path =
      to_path(setting).is_absolute() ? setting : join_path(startup_folder, setting);
  std::error_code error;
  // The folder test comes before the name test, so a folder named "x.json" still gets a new HTML
  // record inside it.
  if (fs::is_directory(to_path(path), error)) return record_in_folder(path, seconds);
  if (!record_format_of(path) || !can_write_record(path)) {
    problem = "Das Protokoll \"" + setting +
              "\" aus konvkonf.cfg kann nicht geschrieben werden: Es muss ein vorhandenes "
              "Verzeichnis oder eine Datei mit der Endung .json oder .html in einem vorhandenen "
              "Verzeichnis sein.\rDie Konvertierung läuft ohne Protokoll.";
    return std::nullopt;
  }
  return path;
}

std::unique_ptr<RecordWriter> make_record_writer(const std::string& path) {
  const std::optional<RecordFormat> format = record_format_of(path);
  if (!format) return nullptr;
  return in_background(*format == RecordFormat::kJson ? make_json_record(path)
                                                      : make_html_record(path));
}

}  // namespace tx8conv
