// The record as a page that a foreman reads and prints: German, self-contained (no file or
// network access), A4 when printed. At the top the totals and the options, then a table of
// every file with its outcome in colour and in words, then for each changed file a section
// that opens on request with the changed lines before and after, the changed characters
// marked, and the cycles built with the origin of each value.
//
// Program text is shown exactly: each byte as its Windows-1252 character, the characters
// that HTML treats specially escaped, and control characters (a zero byte among them) as
// visible symbols. A file shows its first eight changed lines and three cycles, and the count
// of the others.
#ifndef TX8CONV_RECORD_HTML_RECORD_H_
#define TX8CONV_RECORD_HTML_RECORD_H_

#include <memory>
#include <string>
#include <string_view>

#include "record/run_record.h"

namespace tx8conv {

// A writer of the page to the file at `path`.
std::unique_ptr<RecordWriter> make_html_record(const std::string& path);

// Appends the program text `bytes` to `html` as described above.
void append_program_text(std::string& html, std::string_view bytes);

// Appends `before` and `after` to the cells `before_html` and `after_html`, marking the
// characters that differ: those outside a longest common subsequence of the two (for long
// pieces, outside their common start and end).
void append_marked_pair(std::string& before_html, std::string& after_html, std::string_view before,
                        std::string_view after);

}  // namespace tx8conv

#endif  // TX8CONV_RECORD_HTML_RECORD_H_
