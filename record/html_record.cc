/*
 * Builds the run's record as one HTML page. Each call to add() appends a row to the files table
 * and, when the file's log holds changed lines or cycles, a collapsible section with those
 * details; both are kept in memory. finish() then writes the head, totals, options and map file,
 * followed by the gathered rows and sections, and commits the output. begin() must come first,
 * because it opens the output and keeps the header that finish() needs. Program text passes
 * through append_byte, which escapes characters and shows control bytes as visible symbols.
 * append_marked_pair marks the bytes that differ between a line's old and new text.
 */
#include "record/html_record.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "engine/file_io.h"
#include "settings/cp1252.h"

namespace tx8conv {
namespace {

// Pieces longer than this are compared by their common start and end only, which costs
// nothing, instead of a table of their lengths' product.
constexpr std::size_t kLongestComparedPiece = 600;

// The most changed lines and cycles that the page shows of a file, so that a run of
// thousands of files stays a page that a browser opens at once.
constexpr std::size_t kShownLines = 8;
constexpr std::size_t kShownCycles = 3;

// The class names used here (ok, stale, control, typed, record and so on) are the ones that
// outcome_class, append_byte and origin_html put into the page, so renaming one on either side
// loses its colour.
constexpr std::string_view kStyle = R"(
body { font-family: "DejaVu Sans", Arial, sans-serif; font-size: 10pt; margin: 1.5em; color: #000; }
h1 { font-size: 16pt; margin: 0 0 0.5em; } h2 { font-size: 13pt; margin: 1.2em 0 0.4em; }
table { border-collapse: collapse; margin-bottom: 0.8em; }
th, td { border: 1px solid #999; padding: 2px 6px; text-align: left; vertical-align: top; }
th { background: #e8e8e8; }
td.n { text-align: right; }
table.files, table.diff { width: 100%; }
.ok { background: #d9f2d9; } .abandoned { background: #fff0c2; } .failed { background: #f8d0d0; }
.stale { background: #f8d0d0; } .missing { background: #f8d0d0; } .unchecked { background: #fff0c2; }
code, .p { font-family: "DejaVu Sans Mono", Consolas, monospace; white-space: pre-wrap;
  word-break: break-all; }
del { background: #f4a8a8; text-decoration: none; } ins { background: #a8e0a8; text-decoration: none; }
.control { color: #a00; border: 1px dotted #a00; }
.typed { background: #ffe08a; font-weight: bold; } .record { background: #cfe2ff; font-weight: bold; }
details { margin: 0.3em 0; } summary { cursor: pointer; font-weight: bold; }
.more { font-style: italic; }
@page { size: A4; margin: 15mm; }
@media print { body { margin: 0; font-size: 8.5pt; } thead { display: table-header-group; }
  tr { break-inside: avoid; } }
)";

// Escapes the five characters that HTML treats specially and copies every other byte unchanged, so
// multi-byte UTF-8 passes through whole and the result can stand in element text or in a quoted
// attribute.
void append_escaped(std::string& html, std::string_view utf8) {
  for (const char c : utf8) {
    switch (c) {
      case '&':
        html += "&amp;";
        break;
      case '<':
        html += "&lt;";
        break;
      case '>':
        html += "&gt;";
        break;
      case '"':
        html += "&quot;";
        break;
      case '\'':
        html += "&#39;";
        break;
      default:
        html += c;
    }
  }
}

std::string escaped(std::string_view utf8) {
  std::string html;
  append_escaped(html, utf8);
  return html;
}

// A byte that shows as nothing, or breaks the page: the C0 controls but the tab, DEL, and
// the five bytes that Windows-1252 leaves to C1 controls.
bool is_control(unsigned char byte) {
  return (byte < 0x20 && byte != '\t') || byte == 0x7f || byte == 0x81 || byte == 0x8d ||
         byte == 0x8f || byte == 0x90 || byte == 0x9d;
}

// A printable byte is converted on its own from Windows-1252 to UTF-8 and then escaped; for
// example 0xC4 becomes C3 84. A control byte is shown inside a span whose title gives the byte in
// two upper-case hex digits.
void append_byte(std::string& html, unsigned char byte) {
  if (!is_control(byte)) {
    append_escaped(html, cp1252_to_utf8(std::string_view(reinterpret_cast<const char*>(&byte), 1)));
    return;
  }
  constexpr std::string_view kHex = "0123456789ABCDEF";
  html += "<span class=\"control\" title=\"Byte ";
  html += kHex[byte >> 4];
  html += kHex[byte & 15];
  html += "\">";
  if (byte < 0x20) {  // the Control Pictures block: U+2400 + byte
    // For example 0x1B gives the code 0x241B, which is written as the three UTF-8 bytes E2 90 9B.
    const unsigned code = 0x2400 + byte;
    html += static_cast<char>(0xE0 | (code >> 12));
    html += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    html += static_cast<char>(0x80 | (code & 0x3F));
  } else if (byte == 0x7f) {
    html += "\xE2\x90\xA1";  // U+2421, the symbol for delete
  } else {
    // The five C1 bytes have no symbol in that block, so they appear as their hex value in escaped
    // angle brackets; for example 0x81 appears as <81>.
    html += "&lt;";
    html += kHex[byte >> 4];
    html += kHex[byte & 15];
    html += "&gt;";
  }
  html += "</span>";
}

// Appends `bytes`, those whose `changed` flag is set inside `tag`.
void append_marked(std::string& html, std::string_view bytes, const std::vector<bool>& changed,
                   std::string_view tag) {
  // A tag is opened or closed only where the flag changes, so a run of changed bytes such as "M40"
  // gets a single element. `changed` must have at least as many entries as `bytes`.
  bool open = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (changed[i] != open) {
      html += open ? "</" : "<";
      html += tag;
      html += '>';
      open = changed[i];
    }
    append_byte(html, static_cast<unsigned char>(bytes[i]));
  }
  // Closes the element that is still open when the last byte was changed.
  if (open) html += "</" + std::string(tag) + ">";
}

// A check result takes precedence over the conversion outcome. Without one, "converted" maps to
// ok, "failed" maps to failed, and every other outcome key maps to the abandoned colour.
std::string outcome_class(const RecordedFile& file) {
  if (file.check) {
    switch (*file.check) {
      case CheckResult::kCurrent:
        return "ok";
      case CheckResult::kStale:
        return "stale";
      case CheckResult::kMissing:
        return "missing";
      case CheckResult::kNotCheckable:
        return "unchecked";
      case CheckResult::kFailed:
        return "failed";
    }
  }
  const std::string_view key = outcome_key(file.outcome.status);
  if (key == "converted") return "ok";
  if (key == "failed") return "failed";
  return "abandoned";
}

// The German words for the Ergebnis column. The check words take precedence; any status not listed
// here is shown as fehlgeschlagen.
std::string outcome_words(const RecordedFile& file) {
  if (file.check) return std::string(check_words(*file.check));
  switch (file.outcome.status) {
    case ConvertStatus::kOk:
      return "konvertiert";
    case ConvertStatus::kAbandoned:
      return "übersprungen";
    case ConvertStatus::kRunEnded:
      return "Lauf abgebrochen";
    case ConvertStatus::kInterrupted:
      return "unterbrochen";
    default:
      return "fehlgeschlagen";
  }
}

// %.10g prints at most ten significant digits and drops trailing zeros, so 2.5 prints as "2.5".
// The 32-byte buffer holds the longest form, such as a negative number with an exponent.
std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

// The two marker values get highlighted spans that match the .typed and .record styles; any other
// value is printed as the line that set it.
std::string origin_html(long origin) {
  if (origin == kTypedByUser) return "<span class=\"typed\">vom Benutzer eingegeben</span>";
  if (origin == kTakenFromRecord)
    return "<span class=\"record\">aus früherem Protokoll übernommen</span>";
  return "Zeile " + std::to_string(origin);
}

// The German label of an option of the command line, or its name for another.
std::string option_label(std::string_view name) {
  // A linear search over the fourteen known names. The labels are inserted exactly as written
  // here, while an unknown name is escaped.
  static constexpr std::pair<std::string_view, std::string_view> kLabels[] = {
      {"source", "Quellverzeichnis"},
      {"target", "Zielverzeichnis"},
      {"mask", "Dateimaske"},
      {"ext", "Neue Erweiterung"},
      {"prefix", "Zeichenfolge am Anfang"},
      {"suffix", "Zeichenfolge am Ende"},
      {"remove-m40-m41", "M40 und M41 entfernen"},
      {"map", "Zuordnungsdatei (Option)"},
      {"missing", "Fehlende Werte"},
      {"threads", "Hilfsthreads (-1: je Prozessor)"},
      {"dry-run", "Probelauf"},
      {"check", "Prüfen"},
      {"answers", "Antworten aus Protokoll"},
      {"report", "Protokoll"},
  };
  for (const auto& [key, label] : kLabels)
    if (key == name) return std::string(label);
  return escaped(name);
}

// A string value is escaped and a flag becomes ja or nein; any other value is read as a long.
std::string option_text(const RecordedOption& option) {
  if (const auto* text = std::get_if<std::string>(&option.value)) return escaped(*text);
  if (const auto* flag = std::get_if<bool>(&option.value)) return *flag ? "ja" : "nein";
  return std::to_string(std::get<long>(option.value));
}

// The empty string is returned only for a value outside the three listed modes.
std::string mode_words(RunMode mode) {
  switch (mode) {
    case RunMode::kConvert:
      return "Konvertierung";
    case RunMode::kDryRun:
      return "Probelauf (nichts geschrieben)";
    case RunMode::kCheck:
      return "Prüfung (nichts geschrieben)";
  }
  return "";
}

// The totals stand at the top of the page but are known only when the run ends, so the rows and
// detail sections are gathered in strings and the whole page is written in finish().
class HtmlRecord final : public RecordWriter {
 public:
  explicit HtmlRecord(std::string path) : path_(std::move(path)) {}

  // The header is copied because finish() reads its mode, options and map.
  bool begin(const RunHeader& header) override {
    header_ = header;
    return output_.open(path_);
  }

  // The pre-increment makes the anchors d1, d2 and so on. A name links to its details only when
  // the log kept changed lines or cycles, and a cause is shown only for a file that was not
  // converted.
  void add(RecordedFile file) override {
    const FileOutcome& outcome = file.outcome;
    const std::string cls = outcome_class(file);
    const std::string anchor = "d" + std::to_string(++files_);
    const bool detailed = !log_of(outcome).lines.empty() || !log_of(outcome).cycles.empty();
    rows_ += "<tr class=\"" + cls + "\"><td>";
    if (detailed) rows_ += "<a href=\"#" + anchor + "\">";
    rows_ += escaped(outcome.name);
    if (detailed) rows_ += "</a>";
    rows_ += "</td><td>" + outcome_words(file);
    const std::string cause = shown_cause(outcome);
    if (!cause.empty() && outcome.status != ConvertStatus::kOk) rows_ += "<br>" + escaped(cause);
    rows_ += "</td><td class=\"n\">" + std::to_string(outcome.stats.lines_changed) +
             "</td><td class=\"n\">" + std::to_string(outcome.stats.cycles_built) +
             "</td><td class=\"n\">" + std::to_string(outcome.stats.calls_mapped) +
             "</td><td class=\"n\">" + std::to_string(outcome.stats.calls_unmapped) +
             "</td></tr>\n";
    if (detailed) add_details(file, anchor);
  }

  // Each write runs only if all earlier ones succeeded, and commit is attempted only after every
  // write succeeded; otherwise false is returned without committing.
  bool finish(const RunFooter& footer) override {
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"de\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<title>Konvertierungsprotokoll</title>\n<style>";
    html += kStyle;
    html += "</style>\n</head>\n<body>\n<h1>Konvertierungsprotokoll</h1>\n";
    const BatchSummary& s = footer.summary;
    html += "<table id=\"summen\" class=\"totals\">\n";
    // The label and value go in as given, so any text that may hold HTML characters must already
    // be escaped by the caller, as option_text and escaped() do.
    const auto row = [&html](std::string_view label, const std::string& value) {
      html += "<tr><th>" + std::string(label) + "</th><td>" + value + "</td></tr>\n";
    };
    row("Art des Laufs", mode_words(header_.mode));
    row("Programm", "tx8conv " + escaped(header_.program_version));
    row("Beginn", header_.started);
    row("Ende", footer.finished);
    row("Dateien", std::to_string(s.matched) + " passend: " + std::to_string(s.converted) +
                       " konvertiert, " + std::to_string(s.failed) + " fehlgeschlagen, " +
                       std::to_string(s.abandoned) + " abgebrochen");
    // Check totals appear only in a check run.
    if (header_.mode == RunMode::kCheck) {
      const CheckTotals& c = footer.check;
      row("Prüfung", std::to_string(c.current) + " aktuell, " + std::to_string(c.stale) +
                         " veraltet, " + std::to_string(c.missing) + " fehlen, " +
                         std::to_string(c.not_checkable) + " nicht prüfbar, " +
                         std::to_string(c.failed) + " fehlgeschlagen");
    }
    row("Geänderte Zeilen", std::to_string(s.lines_changed));
    row("Erzeugte Abstechzyklen", std::to_string(s.cycles_built));
    row("Umgesetzte Unterprogrammaufrufe", std::to_string(s.calls_mapped));
    row("Aufrufe ohne Zuordnung", std::to_string(s.calls_unmapped));
    // Both stop rows can appear together, each labelled Abbruch.
    if (s.ended_early) row("Abbruch", "Der Lauf wurde vom Benutzer abgebrochen.");
    if (s.interrupted_by != 0)
      row("Abbruch",
          "Der Lauf wurde durch das Signal " + std::to_string(s.interrupted_by) + " beendet.");
    html += "</table>\n<h2>Optionen</h2>\n<table id=\"optionen\" class=\"options\">\n";
    for (const RecordedOption& option : header_.options)
      row(option_label(option.name), "<code>" + option_text(option) + "</code>");
    const MapRecord& map = header_.map;
    // When the map file is present, its entry count and digest are shown; otherwise the word fehlt
    // is shown.
    row("Zuordnungsdatei",
        "<code>" + escaped(map.path) + "</code>" +
            (map.present ? ", " + std::to_string(map.entries) + " Einträge, SHA-256 <code>" +
                               map.sha256 + "</code>"
                         : ", fehlt"));
    html +=
        "</table>\n<h2>Dateien</h2>\n<table id=\"dateien\" class=\"files\">\n<thead><tr>"
        "<th>Datei</th><th>Ergebnis</th><th>geänderte Zeilen</th><th>Zyklen</th>"
        "<th>Aufrufe umgesetzt</th><th>ohne Zuordnung</th></tr></thead>\n<tbody>\n";
    bool ok = output_.write(html);
    ok = ok && output_.write(rows_);
    ok = ok && output_.write("</tbody>\n</table>\n");
    // The Änderungen heading is written only when at least one file produced a section.
    if (!details_.empty())
      ok = ok && output_.write("<h2>Änderungen</h2>\n") && output_.write(details_);
    ok = ok && output_.write("</body>\n</html>\n");
    return ok && output_.commit();
  }

 private:
  // The section's id matches the anchor in the file's row. An after text of size zero marks a line
  // that was removed.
  void add_details(const RecordedFile& file, const std::string& anchor) {
    const FileOutcome& outcome = file.outcome;
    const FileLog& log = log_of(outcome);
    details_ += "<details id=\"" + anchor + "\"><summary>" + escaped(outcome.name) + " – " +
                std::to_string(outcome.stats.lines_changed) + " geänderte Zeilen</summary>\n";
    if (!log.lines.empty()) {
      details_ +=
          "<table class=\"diff\"><thead><tr><th>Zeile</th><th>vorher</th><th>nachher</th></tr>"
          "</thead><tbody>\n";
      for (std::size_t i = 0; i < std::min(kShownLines, log.lines.size()); ++i) {
        const LoggedLine& line = log.lines[i];
        std::string before, after;
        append_marked_pair(before, after, log.view(line.before), log.view(line.after));
        details_ += "<tr><td class=\"n\">" + std::to_string(line.line_number) +
                    "</td><td class=\"p\">" + before + "</td><td class=\"p\">" +
                    (line.after.size == 0 ? "<em>(entfernt)</em>" : after) + "</td></tr>\n";
      }
      details_ += "</tbody></table>\n";
      // This count comes from stats.lines_changed rather than from the log, so lines the log never
      // kept are counted too: with 20 changed lines, 12 are reported as not shown. With fewer than
      // eight the result is zero or negative and nothing is printed.
      const long not_shown = outcome.stats.lines_changed - static_cast<long>(kShownLines);
      if (not_shown > 0)
        details_ += "<p class=\"more\">" + std::to_string(not_shown) +
                    (not_shown == 1 ? " weitere geänderte Zeile ist nicht gezeigt.</p>\n"
                                    : " weitere geänderte Zeilen sind nicht gezeigt.</p>\n");
    }
    // Each cycle shows its block as program text, then each of its values as "word = number
    // (origin)".
    for (std::size_t i = 0; i < std::min(kShownCycles, log.cycles.size()); ++i) {
      const LoggedCycle& cycle = log.cycles[i];
      details_ +=
          "<p>Zyklus in Zeile " + std::to_string(cycle.line_number) + ": <code class=\"p\">";
      append_program_text(details_, log.view(cycle.block));
      details_ += "</code><br>";
      for (std::size_t v = 0; v < cycle.values().size(); ++v) {
        const LoggedValue& value = cycle.values()[v];
        if (v > 0) details_ += ", ";
        details_ += std::string(value.word) + " = " + number(value.value) + " (" +
                    origin_html(value.origin) + ")";
      }
      details_ += "</p>\n";
    }
    // For example, with 5 cycles built, 2 are reported as not shown.
    const long cycles_not_shown = outcome.stats.cycles_built - static_cast<long>(kShownCycles);
    if (cycles_not_shown > 0)
      details_ += "<p class=\"more\">" + std::to_string(cycles_not_shown) +
                  (cycles_not_shown == 1 ? " weiterer Zyklus ist nicht gezeigt.</p>\n"
                                         : " weitere Zyklen sind nicht gezeigt.</p>\n");
    details_ += "</details>\n";
  }

  std::string path_;
  PendingOutput output_;
  RunHeader header_;
  // The rows of the files table, in the order the files were added.
  std::string rows_;
  // The detail sections, in the same order as the rows.
  std::string details_;
  long files_ = 0;
};

}  // namespace

// Every byte goes through append_byte, so a tab stays a tab and the pre-wrap style keeps it
// visible.
void append_program_text(std::string& html, std::string_view bytes) {
  for (const char c : bytes) append_byte(html, static_cast<unsigned char>(c));
}

void append_marked_pair(std::string& before_html, std::string& after_html, std::string_view before,
                        std::string_view after) {
  // Every byte starts out marked; the steps below clear the marks on the bytes the two pieces
  // share.
  std::vector<bool> removed(before.size(), true), added(after.size(), true);
  // With both pieces at most 600 bytes, the table has at most 601 × 601 entries, and a common
  // length of at most 600 fits in 16 bits.
  if (before.size() <= kLongestComparedPiece && after.size() <= kLongestComparedPiece) {
    // lengths[i][j]: the longest common subsequence of before[i..] and after[j..].
    const std::size_t width = after.size() + 1;
    std::vector<std::uint16_t> lengths((before.size() + 1) * width, 0);
    // The table is filled from the end so that each entry reads only entries with a larger i or j,
    // which are already computed; the last row and column stay zero.
    for (std::size_t i = before.size(); i-- > 0;)
      for (std::size_t j = after.size(); j-- > 0;)
        lengths[i * width + j] =
            before[i] == after[j]
                ? static_cast<std::uint16_t>(lengths[(i + 1) * width + j + 1] + 1)
                : std::max(lengths[(i + 1) * width + j], lengths[i * width + j + 1]);
    // Equal bytes are taken as common. Otherwise the walk skips the byte whose removal keeps the
    // longer remaining common length, and on a tie it skips from before. For "N1 G1 C1" and "N1 G1
    // D1", C is skipped on the tie, then D is skipped because "1" still matches, so only C and D
    // stay marked.
    for (std::size_t i = 0, j = 0; i < before.size() && j < after.size();) {
      if (before[i] == after[j]) {
        removed[i++] = added[j++] = false;
      } else if (lengths[(i + 1) * width + j] >= lengths[i * width + j + 1]) {
        ++i;
      } else {
        ++j;
      }
    }
  } else {
    // For long pieces, the common start is unmarked first. The common end is then unmarked from
    // the back, stopping at `start`, so no byte is counted by both. With 400 x + "C" + 400 y
    // against 400 x + "DD" + 400 y, only C and DD stay marked.
    std::size_t start = 0;
    while (start < before.size() && start < after.size() && before[start] == after[start])
      removed[start] = added[start] = false, ++start;
    for (std::size_t i = before.size(), j = after.size();
         i > start && j > start && before[i - 1] == after[j - 1]; --i, --j)
      removed[i - 1] = added[j - 1] = false;
  }
  // Removed bytes are wrapped in del in the before cell, and added bytes in ins in the after cell.
  append_marked(before_html, before, removed, "del");
  append_marked(after_html, after, added, "ins");
}

std::unique_ptr<RecordWriter> make_html_record(const std::string& path) {
  return std::make_unique<HtmlRecord>(path);
}

}  // namespace tx8conv
