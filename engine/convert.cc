#include "engine/convert.h"

#include <cstring>
#include <memory>

#include "engine/file_io.h"

namespace tx8conv {
namespace {

// Large enough that system calls cost nothing next to the conversion, small enough to stay
// in the cache and in the heap (a run of thousands of small files reuses the memory).
constexpr std::size_t kChunkSize = 64 * 1024;
constexpr char kEndOfText = 26;  // Ctrl-Z ends a text stream

// Reads a source as a text stream and cuts it into the pieces that the scanner takes:
// up to and including the next line feed, at most kMaxPieceLength characters.
class PieceReader {
 public:
  explicit PieceReader(ByteSource& in)
      : in_(in), chunk_(std::make_unique_for_overwrite<char[]>(kChunkSize)) {}

  // Sets `piece` to the next piece. Returns false at the end of the text or on an error.
  bool next(std::string_view& piece) {
    for (;;) {
      const std::string_view rest = std::string_view(text_).substr(begin_);
      const std::size_t window = std::min(rest.size(), kMaxPieceLength);
      const void* line_feed = std::memchr(rest.data(), '\n', window);
      if (line_feed || rest.size() >= kMaxPieceLength || (at_end_ && !rest.empty())) {
        const std::size_t length =
            line_feed ? static_cast<const char*>(line_feed) - rest.data() + 1 : window;
        piece = rest.substr(0, length);
        begin_ += length;
        return true;
      }
      if (at_end_ || !refill()) return false;
    }
  }

  bool failed() const { return failed_; }

 private:
  // Appends the next chunk of the source, without carriage returns and up to a Ctrl-Z.
  bool refill() {
    text_.erase(0, begin_);
    begin_ = 0;
    const long count = in_.read(chunk_.get(), kChunkSize);
    if (count < 0) {
      failed_ = true;
      return false;
    }
    if (count == 0) {
      at_end_ = true;
      return true;
    }
    std::string_view bytes(chunk_.get(), static_cast<std::size_t>(count));
    if (const std::size_t stop = bytes.find(kEndOfText); stop != std::string_view::npos) {
      bytes = bytes.substr(0, stop);
      at_end_ = true;
    }
    while (!bytes.empty()) {
      const std::size_t cr = bytes.find('\r');
      text_.append(bytes.substr(0, cr));
      if (cr == std::string_view::npos) break;
      bytes.remove_prefix(cr + 1);
    }
    return true;
  }

  ByteSource& in_;
  std::unique_ptr<char[]> chunk_;
  std::string text_;  // text not yet handed out starts at begin_
  std::size_t begin_ = 0;
  bool at_end_ = false;
  bool failed_ = false;
};

// Collects output and writes it in large blocks, turning each line feed into CR LF.
class TextWriter {
 public:
  explicit TextWriter(ByteSink& out) : out_(out) { buffer_.reserve(kChunkSize + 1024); }

  void write(std::string_view text) {
    while (!text.empty()) {
      const std::size_t lf = text.find('\n');
      buffer_.append(text.substr(0, lf));
      if (lf == std::string_view::npos) break;
      buffer_.append("\r\n");
      text.remove_prefix(lf + 1);
    }
    if (buffer_.size() >= kChunkSize) flush();
  }

  // Writes what is buffered. Returns false once any write has failed.
  bool flush() {
    if (!buffer_.empty() && ok_) ok_ = out_.write(buffer_);
    buffer_.clear();
    return ok_;
  }

 private:
  ByteSink& out_;
  std::string buffer_;
  bool ok_ = true;
};

// Puts a line in parentheses, keeping its line feed at the end.
void wrap_in_parentheses(std::string& line) {
  line.insert(line.begin(), '(');
  if (line.back() == '\n') {
    line.back() = ')';
    line += '\n';
  } else {
    line += ')';
  }
}

ConvertStatus failure_of(ScanStatus status) {
  return status == ScanStatus::kRunaway ? ConvertStatus::kRunawayLine
                                        : ConvertStatus::kSpeedOutOfRange;
}

// Discards everything; the target of a dry run.
class NullSink : public ByteSink {
 public:
  bool write(std::string_view) override { return true; }
};

}  // namespace

std::string_view describe(ConvertStatus status) {
  switch (status) {
    case ConvertStatus::kOk:
      return "konvertiert";
    case ConvertStatus::kInputOpenFailed:
      return "Die Datei kann nicht gelesen werden.";
    case ConvertStatus::kOutputOpenFailed:
      return "Die Zieldatei kann nicht angelegt werden.";
    case ConvertStatus::kSameFile:
      return "Die Zieldatei wäre die Quelldatei selbst.";
    case ConvertStatus::kReadFailed:
      return "Beim Lesen der Datei ist ein Fehler aufgetreten.";
    case ConvertStatus::kWriteFailed:
      return "Die Zieldatei konnte nicht vollständig geschrieben werden.";
    case ConvertStatus::kRunawayLine:
      return "Die Unterprogrammzuordnung verlängert eine Zeile ohne Ende.";
    case ConvertStatus::kSpeedOutOfRange:
      return "Die Schnittgeschwindigkeit des Abstechzyklus ist zu groß.";
  }
  return "";
}

void start_file(RunState& run, std::string_view input_path, std::string_view source_folder) {
  PartingParameters& p = run.parting;
  p.material_diameter = p.part_length = p.parting_tool_width = p.parting_speed = p.parting_feed =
      p.part_diameter = p.tube_inner_diameter = p.chamfer = p.zero_point = kMissing;
  run.cycle_selector = kMissing;
  p.abort_all = p.abort_file = false;
  p.input_path = input_path;
  p.source_folder = source_folder;
}

ConvertStatus convert_stream(ByteSource& in, ByteSink& out, const ConversionOptions& options,
                             RunState& run, FileStats& stats) {
  TextWriter writer(out);
  PieceReader reader(in);
  LineContext context{run, options.remove_m40_m41, options.subroutines, options.responder, &stats,
                      1};
  ConvertStatus status = ConvertStatus::kOk;
  writer.write(options.prefix);

  std::string_view piece;
  std::string line;
  while (reader.next(piece)) {
    if (find_command_word(piece, 0) == std::string_view::npos) {
      // Most blocks hold no word of the table: the scan would only clear the line's angle.
      run.flags.comment_out = run.flags.line_has_angle = run.flags.angle_pending = false;
      writer.write(piece);
      if (piece.back() == '\n') ++context.line_number;
      continue;
    }
    line.assign(piece);
    run.flags.comment_out = false;
    const ScanStatus scan = scan_line(line, context);
    if (scan == ScanStatus::kStopped) break;  // the user abandoned the file or the run
    if (scan != ScanStatus::kHandled) {
      status = failure_of(scan);
      break;
    }
    if (run.flags.comment_out) {
      wrap_in_parentheses(line);
      run.flags.comment_out = false;
    }
    if (!run.flags.line_has_angle) run.flags.angle_pending = false;
    if (line != piece) {
      ++stats.lines_changed;
      if (options.observer) options.observer->line_changed(context.line_number, piece, line);
    }
    if (!line.empty()) writer.write(line);
    if (piece.back() == '\n') ++context.line_number;
  }
  if (reader.failed()) status = ConvertStatus::kReadFailed;

  writer.write(options.suffix);
  if (!writer.flush() && status == ConvertStatus::kOk) status = ConvertStatus::kWriteFailed;
  return status;
}

ConvertStatus convert_file(const std::string& input_path, const std::string& output_path,
                           std::string_view source_folder, const ConversionOptions& options,
                           RunState& run, FileStats& stats) {
  if (!is_regular_file(input_path)) return ConvertStatus::kInputOpenFailed;
  if (!output_path.empty() && is_same_file(input_path, output_path))
    return ConvertStatus::kSameFile;
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> input(open_for_reading(input_path),
                                                              &std::fclose);
  if (!input) return ConvertStatus::kInputOpenFailed;
  FileSource source(input.get());

  NullSink dry_run;
  PendingOutput output;
  if (!output_path.empty() && !output.open(output_path)) return ConvertStatus::kOutputOpenFailed;
  ByteSink& sink = output_path.empty() ? static_cast<ByteSink&>(dry_run) : output;

  start_file(run, input_path, source_folder);
  const ConvertStatus status = convert_stream(source, sink, options, run, stats);
  // An abandoned file leaves nothing; a failed one leaves the output name untouched.
  if (status != ConvertStatus::kOk || run.parting.abort_file || output_path.empty()) return status;
  return output.commit() ? ConvertStatus::kOk : ConvertStatus::kWriteFailed;
}

}  // namespace tx8conv
