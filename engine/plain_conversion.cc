/*
 * Runs the reference conversion. The input is first cut at the first Ctrl-Z and stripped of every
 * carriage return. It is then fed piece by piece through scan_line with one LineContext, whose
 * line number advances only after a piece that ends in a line feed, so the pieces of a split line
 * share one number. Changed pieces are counted and passed to the observer. Line feeds are turned
 * into CR LF once, over the whole written text.
 */
#include "engine/plain_conversion.h"

#include <algorithm>

namespace tx8conv {
namespace {

std::string with_crlf(std::string_view text) {
  std::string crlf;
  for (const char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return crlf;
}

}  // namespace

PlainConversion convert_plainly(std::string_view input, const ConversionOptions& options,
                                RunState& run) {
  std::string text;
  for (const char c : input) {
    // Everything after Ctrl-Z is dropped, including any later lines.
    if (c == '\x1a') break;
    // Every carriage return goes, not only one before a line feed, so a lone CR vanishes too.
    if (c != '\r') text += c;
  }
  PlainConversion result;
  std::string written = options.prefix;
  LineContext context{run,
                      options.remove_m40_m41,
                      options.subroutines,
                      options.responder,
                      &result.stats,
                      1,
                      nullptr,
                      nullptr,
                      options.observer != nullptr};
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t line_feed = text.find('\n', pos);
    // A line longer than kMaxPieceLength is cut into several pieces, and only the last of them
    // carries the line feed.
    const std::size_t length = std::min(
        line_feed == std::string::npos ? text.size() - pos : line_feed - pos + 1, kMaxPieceLength);
    const std::string piece = text.substr(pos, length);
    pos += length;
    std::string line = piece;
    const ScanStatus scan = scan_line(line, context);
    // The failing piece and everything after it are not written, but the suffix is still appended
    // below.
    if (scan != ScanStatus::kHandled) {
      result.status = convert_status_of(scan, run);
      break;
    }
    // end_line is called on every handled piece, because it also clears comment_out and settles
    // angle_pending for the next line.
    if (run.flags.end_line()) {
      const bool ends_line = !line.empty() && line.back() == '\n';
      // The parentheses go inside the line feed: "L1/40\n" becomes "(L1/40)\n".
      line = "(" + line.substr(0, line.size() - ends_line) + ")" + (ends_line ? "\n" : "");
    }
    // The comparison is against the unscanned piece, so a piece that was only wrapped also counts
    // as changed.
    if (line != piece) {
      ++result.stats.lines_changed;
      if (options.observer) options.observer->line_changed(context.line_number, piece, line);
    }
    written += line;
    if (piece.back() == '\n') ++context.line_number;
  }
  written += options.suffix;
  result.output = with_crlf(written);
  return result;
}

bool same_stats(const FileStats& a, const FileStats& b) {
  if (a.lines_changed != b.lines_changed || a.cycles_built != b.cycles_built ||
      a.calls_mapped != b.calls_mapped || a.calls_unmapped != b.calls_unmapped ||
      a.unmapped_calls.size() != b.unmapped_calls.size())
    return false;
  // The untranslated calls are compared in order, so the same calls in another order differ.
  for (std::size_t i = 0; i < a.unmapped_calls.size(); ++i) {
    if (a.unmapped_calls[i].line_number != b.unmapped_calls[i].line_number ||
        a.unmapped_calls[i].digits != b.unmapped_calls[i].digits)
      return false;
  }
  return true;
}

}  // namespace tx8conv
