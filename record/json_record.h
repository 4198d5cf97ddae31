// The record as JSON (docs/report.md), written file by file as the run goes, so that its
// memory does not grow with the run, and given its name only when complete.
#ifndef TX8CONV_RECORD_JSON_RECORD_H_
#define TX8CONV_RECORD_JSON_RECORD_H_

#include <memory>
#include <string>

#include "record/run_record.h"

namespace tx8conv {

// A writer of the JSON record to the file at `path`.
std::unique_ptr<RecordWriter> make_json_record(const std::string& path);

}  // namespace tx8conv

#endif  // TX8CONV_RECORD_JSON_RECORD_H_
