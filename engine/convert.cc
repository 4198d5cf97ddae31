#include "engine/convert.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#include "engine/byte_search.h"
#include "engine/file_io.h"

namespace tx8conv {
namespace {

// Large enough that system calls cost nothing next to the conversion, small enough to stay
// in the cache and in the heap (a run of thousands of small files reuses the memory).
constexpr std::size_t kChunkSize = 64 * 1024;
constexpr char kEndOfText = 26;  // Ctrl-Z ends a text stream

// The raw line at the start of the unconsumed input, as one look at 64 bytes shows it.
struct LineShape {
  std::size_t length = 0;              // up to the line feed included; 0: none in 64 bytes
  std::uint64_t carriage_returns = 0;  // bit i: byte i of the line is a carriage return
  std::uint64_t word_letters = 0;      // bit i: byte i is a letter that may begin a word
};

// The source as a text stream: chunks of raw bytes (carriage returns still in) up to the
// first Ctrl-Z, which the conversion loop cuts into lines and pieces.
class InputChunks {
 public:
  explicit InputChunks(ByteSource& in)
      : in_(in), chunk_(std::make_unique_for_overwrite<char[]>(kChunkSize + kLookahead)) {
    std::memset(chunk_.get() + kChunkSize, 0, kLookahead);
  }

  // The bytes of the current chunk not yet consumed.
  std::string_view rest() const { return {chunk_.get() + begin_, size_ - begin_}; }
  void consume(std::size_t count) { begin_ += count; }

  // The shape of the line at the start of rest(). One look covers 64 bytes, which hold
  // several lines of a typical program, so it is reused until it shows no line feed.
  LineShape line_shape() {
    std::size_t offset = begin_ - masks_begin_;
    if (offset >= kLookahead || (line_feeds_ >> offset) == 0) {
      look_ahead();
      offset = 0;
    }
    const std::uint64_t line_feeds = line_feeds_ >> offset;
    if (line_feeds == 0) return {};
    const int length = std::countr_zero(line_feeds) + 1;
    const std::uint64_t in_line =
        length == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << length) - 1;
    return {static_cast<std::size_t>(length), (carriage_returns_ >> offset) & in_line,
            (word_letters_ >> offset) & in_line};
  }

  // Reads the next chunk into the place of the current one, which must be used up.
  // Returns false at the end of the text or on an error.
  bool refill() {
    line_feeds_ = 0;
    if (at_end_) return false;
    const long count = in_.read(chunk_.get(), kChunkSize);
    if (count <= 0) {
      failed_ = count < 0;
      at_end_ = true;
      return false;
    }
    begin_ = 0;
    size_ = static_cast<std::size_t>(count);
    if (const void* stop = std::memchr(chunk_.get(), kEndOfText, size_)) {
      size_ = static_cast<std::size_t>(static_cast<const char*>(stop) - chunk_.get());
      at_end_ = true;
    }
    return true;
  }

  bool failed() const { return failed_; }

 private:
  static constexpr std::size_t kLookahead = 64;

  // Takes the masks of the 64 bytes at the start of rest(), clearing the bits of bytes
  // beyond the chunk (the buffer has room for the read past its end).
  void look_ahead() {
    const char* bytes = chunk_.get() + begin_;
    const std::size_t owned = size_ - begin_;
    const std::uint64_t valid =
        owned >= kLookahead ? ~std::uint64_t{0} : (std::uint64_t{1} << owned) - 1;
    line_feeds_ = byte_mask_64<'\n'>(bytes) & valid;
    carriage_returns_ = byte_mask_64<'\r'>(bytes) & valid;
    word_letters_ = word_letter_mask_64(bytes) & valid;
    masks_begin_ = begin_;
  }

  ByteSource& in_;
  std::unique_ptr<char[]> chunk_;  // kChunkSize bytes and the lookahead's overhang
  std::size_t begin_ = 0;
  std::size_t size_ = 0;
  std::size_t masks_begin_ = 0;  // where the 64 bytes of the masks begin
  std::uint64_t line_feeds_ = 0;
  std::uint64_t carriage_returns_ = 0;
  std::uint64_t word_letters_ = 0;
  bool at_end_ = false;
  bool failed_ = false;
};

// Collects output and writes it in large blocks.
class TextWriter {
 public:
  explicit TextWriter(ByteSink& out) : out_(out) { buffer_.reserve(2 * kChunkSize); }

  // Adds `text` with every line feed turned into CR LF.
  void write(std::string_view text) {
    while (!text.empty()) {
      const std::size_t lf = text.find('\n');
      buffer_.append(text.substr(0, lf));
      if (lf == std::string_view::npos) break;
      buffer_.append("\r\n");
      text.remove_prefix(lf + 1);
    }
    flush_when_full();
  }

  // Adds a line that holds no line feed, and CR LF when `ends_line`.
  void write_line(std::string_view body, bool ends_line) {
    buffer_.append(body);
    if (ends_line) buffer_.append("\r\n");
    flush_when_full();
  }

  // Adds bytes that are already in their written form.
  void write_verbatim(std::string_view bytes) {
    buffer_.append(bytes);
    flush_when_full();
  }

  // Writes what is buffered. Returns false once any write has failed.
  bool flush() {
    if (!buffer_.empty() && ok_) ok_ = out_.write(buffer_);
    buffer_.clear();
    return ok_;
  }

 private:
  void flush_when_full() {
    if (buffer_.size() >= kChunkSize) flush();
  }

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

// Discards everything; the target of a dry run.
class NullSink : public ByteSink {
 public:
  bool write(std::string_view) override { return true; }
};

// One stream's conversion. Most lines are converted whole, straight from the chunk that
// holds them: a line whose output equals its input (one ending in CR LF that the rules
// leave alone) extends a run of bytes that is written as it stands. The rest (lines that
// cross a chunk, hold a carriage return inside or are longer than a piece) are gathered
// into pieces byte by byte, as the text stream gives them.
class StreamConversion {
 public:
  StreamConversion(ByteSource& in, ByteSink& out, const ConversionOptions& options, RunState& run,
                   FileStats& stats)
      : input_(in),
        writer_(out),
        options_(options),
        context_{run, options.remove_m40_m41, options.subroutines, options.responder, &stats, 1},
        verbatim_begin_(input_.rest().data()) {}

  // Converts the whole text, with the prefix before it and the suffix after it.
  ConvertStatus run() {
    writer_.write(options_.prefix);
    const ConvertStatus status = convert_text();
    writer_.write(options_.suffix);
    return flushed(status);
  }

 private:
  ConvertStatus convert_text() {
    for (;;) {
      const std::string_view rest = input_.rest();
      if (rest.empty()) {
        flush_verbatim(rest.data());
        const bool more = input_.refill();
        verbatim_begin_ = input_.rest().data();
        if (more) continue;
        if (input_.failed()) return ConvertStatus::kReadFailed;
        // A text that ends without a line feed ends with what is gathered.
        return partial_.empty() ? ConvertStatus::kOk : result_of(convert_partial());
      }
      ScanStatus scan = ScanStatus::kHandled;
      if (const auto line = whole_line(rest)) {
        scan = convert_whole_line(line->first, line->second);
        input_.consume(line->first.size());
      } else if (gather_piece()) {
        scan = convert_partial();
      }
      if (scan != ScanStatus::kHandled) return result_of(scan);
    }
  }

  // The raw line at the start of `rest`, line feed included, and the positions of its
  // candidate words, when it can be converted whole: it ends within the next 64 bytes and
  // holds no carriage return except one right before the line feed.
  std::optional<std::pair<std::string_view, std::uint64_t>> whole_line(std::string_view rest) {
    if (!partial_.empty()) return std::nullopt;
    const LineShape shape = input_.line_shape();
    if (shape.length == 0) return std::nullopt;
    if (shape.carriage_returns != 0 &&
        (shape.length < 2 || shape.carriage_returns != std::uint64_t{1} << (shape.length - 2)))
      return std::nullopt;
    return std::pair{rest.substr(0, shape.length), shape.word_letters};
  }

  ScanStatus convert_whole_line(std::string_view line, std::uint64_t word_letters) {
    const bool crlf = line.size() >= 2 && line[line.size() - 2] == '\r';
    const std::string_view body = line.substr(0, line.size() - (crlf ? 2 : 1));
    bool changed = false;
    if (const std::optional<FoundWord> first_word = first_marked_word(body, word_letters)) {
      const ScanStatus scan = convert_piece(body, true, *first_word, changed);
      if (scan != ScanStatus::kHandled) {
        flush_verbatim(line.data());
        return scan;
      }
    } else {
      pass_unchanged_piece(true);
    }
    // Unchanged and already ending in CR LF: the output is the input.
    if (!changed && crlf) return ScanStatus::kHandled;
    flush_verbatim(line.data());
    emit(body, true, changed);
    verbatim_begin_ = line.data() + line.size();
    return ScanStatus::kHandled;
  }

  // Moves raw bytes into partial_, dropping carriage returns, until it holds a whole piece
  // (a line feed or kMaxPieceLength characters) or the chunk is used up. Returns true when
  // the piece is whole.
  bool gather_piece() {
    std::string_view rest = input_.rest();
    if (partial_.empty()) flush_verbatim(rest.data());
    while (!rest.empty() && partial_.size() < kMaxPieceLength) {
      const std::string_view window = rest.substr(0, kMaxPieceLength - partial_.size());
      const std::size_t stop = find_first_byte<'\n', '\r'>(window, 0);
      const std::size_t taken = stop == std::string_view::npos ? window.size() : stop;
      partial_.append(window.substr(0, taken));
      std::size_t consumed = taken;
      if (stop != std::string_view::npos) {
        if (window[stop] == '\n') partial_ += '\n';
        ++consumed;
      }
      rest.remove_prefix(consumed);
      input_.consume(consumed);
      if (!partial_.empty() && partial_.back() == '\n') break;
    }
    verbatim_begin_ = rest.data();
    return partial_.size() == kMaxPieceLength || (!partial_.empty() && partial_.back() == '\n');
  }

  ScanStatus convert_partial() {
    const bool ends_line = partial_.back() == '\n';
    const std::string_view body(partial_.data(), partial_.size() - ends_line);
    bool changed = false;
    if (const std::optional<FoundWord> first_word = find_word(body, 0)) {
      const ScanStatus scan = convert_piece(body, ends_line, *first_word, changed);
      if (scan != ScanStatus::kHandled) return scan;
    } else {
      pass_unchanged_piece(ends_line);
    }
    emit(body, ends_line, changed);
    partial_.clear();
    return ScanStatus::kHandled;
  }

  // Takes note of a piece that the scan leaves as it is (one without words, say), where
  // it would only clear the line's angle.
  void pass_unchanged_piece(bool ends_line) {
    ConversionState& flags = context_.run.flags;
    flags.comment_out = flags.line_has_angle = flags.angle_pending = false;
    context_.line_number += ends_line;
  }

  // Runs the scanner over the piece `body` (followed by a line feed when `ends_line`),
  // whose first word is `first_word`, leaving the converted text in line_ when `changed`
  // is set.
  ScanStatus convert_piece(std::string_view body, bool ends_line, FoundWord first_word,
                           bool& changed) {
    changed = false;
    if (scan_changes_nothing(body, context_, first_word)) {
      pass_unchanged_piece(ends_line);
      return ScanStatus::kHandled;
    }
    ConversionState& flags = context_.run.flags;
    line_.assign(body);
    if (ends_line) line_ += '\n';
    flags.comment_out = false;
    const ScanStatus scan = scan_line_from(line_, context_, first_word);
    if (scan != ScanStatus::kHandled) return scan;
    if (flags.comment_out) {
      wrap_in_parentheses(line_);
      flags.comment_out = false;
    }
    if (!flags.line_has_angle) flags.angle_pending = false;
    changed = line_.size() != body.size() + ends_line ||
              std::string_view(line_).substr(0, body.size()) != body;
    if (changed) {
      ++context_.stats->lines_changed;
      if (options_.observer) {
        const std::string piece = std::string(body) + (ends_line ? "\n" : "");
        options_.observer->line_changed(context_.line_number, piece, line_);
      }
    }
    context_.line_number += ends_line;
    return ScanStatus::kHandled;
  }

  // Writes a converted piece: line_ when it changed, else the piece itself.
  void emit(std::string_view body, bool ends_line, bool changed) {
    if (changed)
      writer_.write(line_);
    else
      writer_.write_line(body, ends_line);
  }

  // Writes the run of unchanged bytes that ends at `end`.
  void flush_verbatim(const char* end) {
    if (end > verbatim_begin_) writer_.write_verbatim({verbatim_begin_, end});
    verbatim_begin_ = end;
  }

  ConvertStatus flushed(ConvertStatus status) {
    if (!writer_.flush() && status == ConvertStatus::kOk) return ConvertStatus::kWriteFailed;
    return status;
  }

  // What ends the conversion when the scan reports `status`.
  ConvertStatus result_of(ScanStatus status) const {
    switch (status) {
      case ScanStatus::kHandled:
        return ConvertStatus::kOk;
      case ScanStatus::kStopped:  // the user's answer to a request for missing values
        return context_.run.parting.abort_all ? ConvertStatus::kRunEnded
                                              : ConvertStatus::kAbandoned;
      case ScanStatus::kRunaway:
        return ConvertStatus::kRunawayLine;
      case ScanStatus::kSpeedOutOfRange:
        return ConvertStatus::kSpeedOutOfRange;
    }
    return ConvertStatus::kOk;
  }

  InputChunks input_;
  TextWriter writer_;
  const ConversionOptions& options_;
  LineContext context_;
  const char* verbatim_begin_ = nullptr;  // start of the unchanged run that ends at the input
  std::string partial_;                   // a piece being gathered across chunks
  std::string line_;                      // the piece being converted
};

}  // namespace

std::string_view describe(ConvertStatus status) {
  switch (status) {
    case ConvertStatus::kOk:
      return "konvertiert";
    case ConvertStatus::kAbandoned:
      return "Die Datei wurde übersprungen.";
    case ConvertStatus::kRunEnded:
      return "Der Konvertierungsvorgang wurde bei dieser Datei abgebrochen.";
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
  // Set before every request; reset so that the state at a file's start depends only on
  // the line flags.
  p.parameter_set = ParameterSet::kCutOff;
  p.abort_all = p.abort_file = false;
  p.input_path = input_path;
  p.source_folder = source_folder;
}

ConvertStatus convert_stream(ByteSource& in, ByteSink& out, const ConversionOptions& options,
                             RunState& run, FileStats& stats) {
  return StreamConversion(in, out, options, run, stats).run();
}

bool write_as_text(ByteSink& out, std::string_view bytes) {
  TextWriter writer(out);
  writer.write(bytes);
  return writer.flush();
}

ConvertStatus convert_file_uncommitted(const std::string& input_path,
                                       const std::string& output_path,
                                       std::string_view source_folder,
                                       const ConversionOptions& options, RunState& run,
                                       FileStats& stats, PendingOutput& output) {
  InputFile input;
  if (!input.open(input_path)) return ConvertStatus::kInputOpenFailed;
  if (!output_path.empty() && input.is_same_file_as(output_path)) return ConvertStatus::kSameFile;

  NullSink dry_run;
  if (!output_path.empty() && !output.open(output_path)) return ConvertStatus::kOutputOpenFailed;
  ByteSink& sink = output_path.empty() ? static_cast<ByteSink&>(dry_run) : output;

  start_file(run, input_path, source_folder);
  return convert_stream(input, sink, options, run, stats);
}

ConvertStatus convert_file(const std::string& input_path, const std::string& output_path,
                           std::string_view source_folder, const ConversionOptions& options,
                           RunState& run, FileStats& stats) {
  PendingOutput output;
  const ConvertStatus status =
      convert_file_uncommitted(input_path, output_path, source_folder, options, run, stats, output);
  // An abandoned file leaves nothing; a failed one leaves the output name untouched.
  const bool keeps_output = status == ConvertStatus::kOk || status == ConvertStatus::kRunEnded;
  if (!keeps_output || output_path.empty()) return status;
  return output.commit() ? status : ConvertStatus::kWriteFailed;
}

}  // namespace tx8conv
