// Where a record goes and in which format: the format follows the file's name.
#ifndef TX8CONV_RECORD_RECORD_FILE_H_
#define TX8CONV_RECORD_RECORD_FILE_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "record/run_record.h"

namespace tx8conv {

enum class RecordFormat { kJson, kHtml };

// The format that the name `path` asks for (".json" or ".html", in any letter case), or
// nullopt for another name.
std::optional<RecordFormat> record_format_of(std::string_view path);

// True when a record can be created at `path`: its folder exists and the name is no folder.
bool can_write_record(const std::string& path);

// The record file for a run that starts at `seconds` (since 1970) in `folder`:
// "tx8conv-JJJJ-MM-TT-hhmmss.html" in local time, with "-2", "-3", ... when a run of the
// same second wrote one already.
std::string record_in_folder(const std::string& folder, std::int64_t seconds);

// Where the dialog programs write the record of a run that starts at `seconds`, by the
// options file's `setting` (relative to `startup_folder`): nothing for an empty setting; in
// a folder that it names, a new file (record_in_folder); else the file it names, which must
// end in ".json" or ".html" and lie in an existing folder. Sets `problem` (German) and
// returns nullopt for any other setting.
std::optional<std::string> record_path_for_setting(const std::string& setting,
                                                   const std::string& startup_folder,
                                                   std::int64_t seconds, std::string& problem);

// A writer for the record at `path` in the format its name asks for (null for none).
std::unique_ptr<RecordWriter> make_record_writer(const std::string& path);

}  // namespace tx8conv

#endif  // TX8CONV_RECORD_RECORD_FILE_H_
