#include "engine/convert.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <utility>

#include "engine/byte_search.h"
#include "engine/chunk_index.h"
#include "engine/file_io.h"
#include "engine/number.h"

namespace tx8conv {
namespace {

// Large enough that system calls cost nothing next to the conversion, small enough to stay
// in the cache and in the heap (a run of thousands of small files reuses the memory).
constexpr std::size_t kChunkSize = 64 * 1024;
constexpr char kEndOfText = 26;  // Ctrl-Z ends a text stream

// The source as a text stream: chunks of raw bytes (carriage returns still in) up to the
// first Ctrl-Z, each indexed as it is read.
class InputChunks {
 public:
  InputChunks(ByteSource& in, bool remove_m40_m41)
      : in_(in),
        chunk_(std::make_unique_for_overwrite<char[]>(kChunkSize + kChunkPadding)),
        remove_m40_m41_(remove_m40_m41) {}

  std::string_view chunk() const { return {chunk_.get(), size_}; }
  // Bytes of the chunk for a conversion that turns letters where they stand.
  std::span<char> bytes(std::size_t begin, std::size_t count) {
    return {chunk_.get() + begin, count};
  }
  const ChunkIndex& index() const { return index_; }

  // Reads and indexes the next chunk in the place of the current one. Returns false at the
  // end of the text or on an error.
  bool next() {
    if (at_end_) return false;
    const long count = in_.read(chunk_.get(), kChunkSize);
    if (count <= 0) {
      failed_ = count < 0;
      at_end_ = true;
      return false;
    }
    size_ = static_cast<std::size_t>(count);
    if (const void* stop = std::memchr(chunk_.get(), kEndOfText, size_)) {
      size_ = static_cast<std::size_t>(static_cast<const char*>(stop) - chunk_.get());
      at_end_ = true;
    }
    // The index reads past the text's end; what it reads there is set, though it counts
    // for nothing.
    std::memset(chunk_.get() + size_, 0, kChunkPadding);
    index_chunk(chunk(), remove_m40_m41_, index_);
    return true;
  }

  bool failed() const { return failed_; }

 private:
  ByteSource& in_;
  std::unique_ptr<char[]> chunk_;  // kChunkSize bytes and the padding the index reads
  std::size_t size_ = 0;
  bool remove_m40_m41_;
  ChunkIndex index_;
  bool at_end_ = false;
  bool failed_ = false;
};

// Collects output and writes it in large blocks.
class TextWriter {
 public:
  // The bytes after a line or run of lines given to write_line, write_line_in_parentheses,
  // write_line_replacing and write_verbatim that must be readable (their contents do not
  // matter): those are copied in whole blocks of this size.
  static constexpr std::size_t kSlack = 64;

  explicit TextWriter(ByteSink& out)
      : out_(out), buffer_(std::make_unique_for_overwrite<char[]>(kCapacity + kSlack)) {}

  // Adds `text` with every line feed turned into CR LF.
  void write(std::string_view text) {
    add_text(text);
    flush_when_full();
  }

  // Adds a converted line: `text`, whose line feeds become CR LF, in parentheses when
  // `parenthesized`, and CR LF when `ends_line`. The parentheses close before a line feed
  // that ends the text of a line without one of its own.
  void write_converted(std::string_view text, bool ends_line, bool parenthesized) {
    if (!parenthesized) {
      add_text(text);
      if (ends_line) add_short("\r\n");
    } else {
      const bool closes_before = !ends_line && !text.empty() && text.back() == '\n';
      add_short("(");
      add_text(text.substr(0, text.size() - closes_before));
      add_short(")");
      if (ends_line || closes_before) add_short("\r\n");
    }
    flush_when_full();
  }

  // Adds a line that holds no line feed, and CR LF when `ends_line`.
  void write_line(std::string_view body, bool ends_line) {
    add_line("", body, "", ends_line);
    flush_when_full();
  }

  // write_line with the body in parentheses.
  void write_line_in_parentheses(std::string_view body, bool ends_line) {
    add_line("(", body, ")", ends_line);
    flush_when_full();
  }

  // Adds a line that holds no line feed, with its bytes from `begin` to `end` replaced by
  // `inserted` (whose line feeds become CR LF), and CR LF.
  void write_line_replacing(std::string_view body, std::size_t begin, std::size_t end,
                            std::string_view inserted) {
    add_bytes_in_blocks(body.substr(0, begin));
    add_inserted(inserted);
    add_line("", body.substr(end), "", true);
    flush_when_full();
  }

  // Adds a few bytes put into a line, whose line feeds become CR LF.
  [[gnu::always_inline]] void write_inserted(std::string_view inserted) {
    add_inserted(inserted);
    flush_when_full();
  }

  // Adds bytes that are already in their written form.
  [[gnu::always_inline]] void write_verbatim(std::string_view bytes) {
    add_bytes_in_blocks(bytes);
    flush_when_full();
  }

  // Writes what is buffered. Returns false once any write has failed.
  bool flush() {
    if (size_ > 0 && ok_) ok_ = out_.write({buffer_.get(), size_});
    size_ = 0;
    return ok_;
  }

 private:
  // The buffer goes out once it holds kFlushSize bytes, in whole pages of kPageSize: the
  // page cache takes whole pages at a much lower cost than a page that one write begins
  // and the next one ends (on ext4, a sixth of the system's time on a long program). The
  // bytes after the last whole page stay for the next write.
  static constexpr std::size_t kFlushSize = 2 * kChunkSize;
  static constexpr std::size_t kPageSize = 4096;
  // Room for what one call adds to a buffer that is not yet full; bigger additions (long
  // prefixes, say) go out on their own.
  static constexpr std::size_t kCapacity = 2 * kFlushSize;

  [[gnu::always_inline]] void add_inserted(std::string_view inserted) {
    // An inserted text is a few bytes, which a plain loop looks through at once.
    if (std::find(inserted.begin(), inserted.end(), '\n') == inserted.end())
      add_bytes(inserted);
    else
      add_text(inserted);
  }

  void add_text(std::string_view text) {
    for (std::size_t lf; (lf = find_first_byte<'\n'>(text, 0)) != std::string_view::npos;) {
      add_bytes(text.substr(0, lf));
      add_short("\r\n");
      text.remove_prefix(lf + 1);
    }
    add_bytes(text);
  }

  // Adds `body` between `open` and `close`, each of at most two bytes, and CR LF when
  // `ends_line`: with one look at the room left, since most lines are added so.
  [[gnu::always_inline]] void add_line(std::string_view open, std::string_view body,
                                       std::string_view close, bool ends_line) {
    const std::size_t size = open.size() + body.size() + close.size() + 2;
    if (size > kCapacity - size_) {
      flush();
      if (size > kCapacity) {  // a body longer than the buffer goes out on its own
        add_short(open);
        add_bytes(body);
        add_short(close);
        if (ends_line) add_short("\r\n");
        return;
      }
    }
    char* out = std::copy(open.begin(), open.end(), buffer_.get() + size_);
    copy_in_blocks(out, body);
    out = std::copy(close.begin(), close.end(), out + body.size());
    if (ends_line) out = std::copy_n("\r\n", 2, out);
    size_ = static_cast<std::size_t>(out - buffer_.get());
  }

  // add_bytes for one or two bytes, which a library call would cost more than storing.
  void add_short(std::string_view bytes) {
    if (kCapacity - size_ < 2) flush();
    for (const char c : bytes) buffer_[size_++] = c;
  }

  // Copies `bytes` to `to` in blocks of kSlack, as many as they need: up to kSlack - 1
  // bytes more are read after them and written after their copy. A copy whose size is known
  // only when the program runs would cost a library call that branches on the size, where
  // most lines and runs of lines fit in one or two blocks.
  static void copy_in_blocks(char* to, std::string_view bytes) {
    for (std::size_t done = 0; done < bytes.size(); done += kSlack)
      std::memcpy(to + done, bytes.data() + done, kSlack);
  }

  // add_bytes for bytes after which kSlack are readable.
  [[gnu::always_inline]] void add_bytes_in_blocks(std::string_view bytes) {
    if (bytes.size() > kCapacity - size_) return add_bytes(bytes);
    copy_in_blocks(buffer_.get() + size_, bytes);
    size_ += bytes.size();
  }

  void add_bytes(std::string_view bytes) {
    if (bytes.empty()) return;  // its data may be null, which memcpy must not get
    if (bytes.size() > kCapacity - size_) {
      flush();
      if (bytes.size() > kCapacity) {
        if (ok_) ok_ = out_.write(bytes);
        return;
      }
    }
    std::memcpy(buffer_.get() + size_, bytes.data(), bytes.size());
    size_ += bytes.size();
  }

  // Most additions leave the buffer short of full: the test is inline, the write is not.
  [[gnu::always_inline]] void flush_when_full() {
    if (size_ >= kFlushSize) [[unlikely]]
      flush_pages();
  }

  [[gnu::noinline]] void flush_pages() {
    const std::size_t pages = size_ / kPageSize * kPageSize;
    if (ok_) ok_ = out_.write({buffer_.get(), pages});
    std::memmove(buffer_.get(), buffer_.get() + pages, size_ - pages);
    size_ -= pages;
  }

  ByteSink& out_;
  std::unique_ptr<char[]> buffer_;
  std::size_t size_ = 0;
  bool ok_ = true;
};

// A line of the chunk, and a run of them, is given to the writer with the chunk's padding
// after it.
static_assert(kChunkPadding >= TextWriter::kSlack);
// A line of the chunk is scanned where it stands with the chunk's padding after it.
static_assert(kChunkPadding >= kSearchPadding);

// Discards everything; the target of a dry run.
class NullSink : public ByteSink {
 public:
  bool write(std::string_view) override { return true; }
};

// Writes to `target` and gives every byte that it took to `copy` as well.
class CopyingSink : public ByteSink {
 public:
  CopyingSink(ByteSink& target, ByteSink* copy) : target_(target), copy_(copy) {}
  bool write(std::string_view bytes) override {
    if (!target_.write(bytes)) return false;
    return copy_->write(bytes);
  }

 private:
  ByteSink& target_;
  ByteSink* copy_;
};

// Passes on what `source` reads and hands each piece read to `copy`.
class CopyingSource : public ByteSource {
 public:
  CopyingSource(ByteSource& source, ByteSink* copy) : source_(source), copy_(copy) {}
  long read(char* buffer, std::size_t size) override {
    const long count = source_.read(buffer, size);
    if (count > 0) copy_->write({buffer, static_cast<std::size_t>(count)});
    return count;
  }

 private:
  ByteSource& source_;
  ByteSink* copy_;
};

// One stream's conversion. Most lines are converted whole, straight from the chunk that
// holds them, by what the chunk's index shows: a line whose output equals its input (one
// ending in CR LF that the rules leave alone) extends a run of bytes that is written as it
// stands. The rest (lines that cross a chunk, hold a carriage return inside or are longer
// than 64 bytes) are gathered into pieces byte by byte, as the text stream gives them.
class StreamConversion : private LineNumbers {
 public:
  StreamConversion(ByteSource& in, ByteSink& out, const ConversionOptions& options, RunState& run,
                   FileStats& stats)
      : input_(in, options.remove_m40_m41),
        writer_(out),
        options_(options),
        context_{run,
                 options.remove_m40_m41,
                 options.subroutines,
                 options.responder,
                 &stats,
                 1,
                 &cycle_values_,
                 this,
                 options.observer != nullptr} {
    // A piece's body goes to the writer, which reads past it.
    partial_.reserve(kMaxPieceLength + 1 + TextWriter::kSlack);
    line_.reserve(kMaxPieceLength + 1);
  }

  // Converts the whole text, with the prefix before it and the suffix after it.
  ConvertStatus run() {
    writer_.write(options_.prefix);
    const ConvertStatus status = convert_text();
    writer_.write(options_.suffix);
    return flushed(status);
  }

 private:
  ConvertStatus convert_text() {
    while (input_.next()) {
      const ScanStatus scan = convert_chunk();
      if (scan != ScanStatus::kHandled) return result_of(scan);
    }
    if (input_.failed()) return ConvertStatus::kReadFailed;
    // A text that ends without a line feed ends with what is gathered.
    return partial_.empty() ? ConvertStatus::kOk : result_of(convert_partial());
  }

  // Converts the lines of the current chunk that its index marks, passes the others on as
  // they stand, and leaves a line that goes on in the next chunk in partial_.
  ScanStatus convert_chunk() {
    const std::string_view chunk = input_.chunk();
    const ChunkIndex& index = input_.index();
    verbatim_begin_ = chunk.data();
    chunk_first_line_ = context_.line_number;
    std::size_t done = 0;  // where the lines not yet converted or passed on begin
    if (!partial_.empty()) {
      // The piece gathered from the chunk before goes on up to the first line feed here.
      const std::size_t end = next_line_start(index, 0);
      const ScanStatus scan = convert_in_pieces(chunk.substr(0, end));
      if (scan != ScanStatus::kHandled) return scan;
      done = end;
    }
    for (std::size_t block = done / 64; block < index.block_count(); ++block) {
      std::uint64_t marked = index.blocks[block].lines_to_convert;
      if (block == done / 64) marked &= ~low_bits(done % 64);
      for (; marked != 0; marked &= marked - 1) {
        const std::size_t end = 64 * block + static_cast<std::size_t>(std::countr_zero(marked)) + 1;
        const std::size_t begin = line_start(index, end - 1);
        if (begin > done) pass_unchanged_lines();
        const ScanStatus scan = convert_marked_line(begin, end);
        if (scan != ScanStatus::kHandled) return scan;
        done = end;
      }
    }
    // The lines after the last marked one, and the start of a line that goes on.
    const std::size_t last_line = line_start(index, chunk.size());
    if (last_line > done) pass_unchanged_lines();
    context_.line_number =
        chunk_first_line_ + static_cast<long>(index.blocks.back().line_feeds_before);
    return convert_in_pieces(chunk.substr(std::max(done, last_line)));
  }

  // The number of the line being scanned: a whole marked line's is worked out from the
  // index only when a rule or the observer asks; the pieces count theirs as they go.
  long current() const override {
    if (!numbering_marked_line_) return context_.line_number;
    return chunk_first_line_ + static_cast<long>(line_feeds_before(input_.index(), marked_line_));
  }

  // Sets the line number for the line that begins at `begin` of the chunk, whose pieces
  // count on from it.
  void number_line(std::size_t begin) {
    context_.line_number =
        chunk_first_line_ + static_cast<long>(line_feeds_before(input_.index(), begin));
  }

  // Converts the marked line from `begin` to `end` (after its line feed).
  [[gnu::always_inline]] ScanStatus convert_marked_line(std::size_t begin, std::size_t end) {
    const ChunkIndex& index = input_.index();
    const std::string_view line = input_.chunk().substr(begin, end - begin);
    if (is_marked(index, &IndexedBlock::lines_in_pieces, end - 1)) {
      number_line(begin);
      return convert_in_pieces(line);
    }
    marked_line_ = begin;
    numbering_marked_line_ = true;
    const bool crlf = line.size() >= 2 && line[line.size() - 2] == '\r';
    const std::string_view body = line.substr(0, line.size() - 1 - crlf);
    // A word of the chunk, in a line that ends inside it, is a word of the line. A line of
    // 64 bytes or more is looked into as the scanner would.
    if (body.size() >= 64) {
      const std::optional<FoundWord> first = find_word(body, 0);
      if (!first) return pass_marked_line_without_words(line, body, crlf);
      return convert_marked_words(begin, line, body, crlf, *first, false, 0);
    }
    const std::uint64_t words = words_in(index, begin, body.size());
    if (words == 0) return pass_marked_line_without_words(line, body, crlf);
    const auto pos = static_cast<std::size_t>(std::countr_zero(words));
    return convert_marked_words(begin, line, body, crlf,
                                FoundWord{pos, known_word_at(line.data() + pos)}, true, words);
  }

  // A marked line without words is marked for its bare line feed, which becomes CR LF.
  ScanStatus pass_marked_line_without_words(std::string_view line, std::string_view body,
                                            bool crlf) {
    pass_line_without_words(true);
    if (!crlf) write_line_anew(line, [&] { writer_.write_line(body, true); });
    return ScanStatus::kHandled;
  }

  // Converts the marked line `line` from `begin` of the chunk, whose first word is `first`;
  // `words` marks where its words begin when `words_known`.
  [[gnu::always_inline]] ScanStatus convert_marked_words(std::size_t begin, std::string_view line,
                                                         std::string_view body, bool crlf,
                                                         FoundWord first, bool words_known,
                                                         std::uint64_t words) {
    // A run with an observer keeps the line as read for it: the rules work on a copy.
    const std::span<char> bytes = input_.bytes(begin, body.size());
    LineText text = observer_     ? LineText::copied(body, true, line_)
                    : words_known ? LineText::in_place(bytes, true, line_, replacement_, words)
                                  : LineText::in_place(bytes, true, line_, replacement_);
    const ScanStatus scan = scan_line_from(text, context_, first);
    if (scan != ScanStatus::kHandled) {
      flush_verbatim(line.data());
      return scan;
    }
    bool parenthesized = false;
    const bool changed = finish_piece(body, true, text, parenthesized);
    if (changed)
      write_changed_line(line, body, crlf, text, parenthesized);
    else if (!crlf)
      write_line_anew(line, [&] { writer_.write_line(body, true); });
    // Else the output is the chunk's bytes, in the run written as they stand.
    return ScanStatus::kHandled;
  }

  // Writes the changed line `line` of the chunk (`body` without its end), converted in
  // `text`. A line in place that ends in CR LF keeps its bytes around its replaced stretch
  // in the run of bytes written as they stand, its turned letters among them.
  [[gnu::always_inline]] void write_changed_line(std::string_view line, std::string_view body,
                                                 bool crlf, LineText& text, bool parenthesized) {
    if (text.in_place()) {
      const LineEdit edit = text.edit();
      if (!parenthesized && crlf) {
        if (!edit.replaces()) return;
        flush_verbatim(body.data() + edit.begin);
        writer_.write_inserted(edit.replacement);
        verbatim_begin_ = body.data() + edit.end;
        return;
      }
      if (!parenthesized) {
        return write_line_anew(line, [&] {
          writer_.write_line_replacing(body, edit.begin, edit.end, edit.replacement);
        });
      }
      if (!edit.replaces())
        return write_line_anew(line, [&] { writer_.write_line_in_parentheses(body, true); });
    }
    const std::string_view converted = text.view();
    write_line_anew(line, [&] { writer_.write_converted(converted, true, parenthesized); });
  }

  // Ends the run of bytes written as they stand before the chunk's `line`, has `write` write
  // the line, and begins the next run after it.
  template <class Write>
  [[gnu::always_inline]] void write_line_anew(std::string_view line, Write write) {
    flush_verbatim(line.data());
    write();
    verbatim_begin_ = line.data() + line.size();
  }

  // Takes note of whole lines that the index passes on unchanged.
  void pass_unchanged_lines() { pass_line_without_words(false); }

  // Takes note of a line or piece that holds no word, which begins and ends as every line
  // does, counting its line feed when `ends_line`.
  void pass_line_without_words(bool ends_line) {
    ConversionState& flags = context_.run.flags;
    flags.begin_line();
    flags.end_line();
    context_.line_number += ends_line;
  }

  // Converts `bytes` piece by piece: moves them into partial_, dropping carriage returns,
  // and converts partial_ whenever it holds a whole piece (a line feed or kMaxPieceLength
  // characters). What is left of a line stays in partial_.
  ScanStatus convert_in_pieces(std::string_view bytes) {
    numbering_marked_line_ = false;
    flush_verbatim(bytes.data());
    verbatim_begin_ = bytes.data() + bytes.size();
    while (!bytes.empty()) {
      const std::string_view window = bytes.substr(0, kMaxPieceLength - partial_.size());
      const std::size_t stop = find_first_byte<'\n', '\r'>(window, 0);
      const std::size_t taken = stop == std::string_view::npos ? window.size() : stop;
      partial_.append(window.substr(0, taken));
      std::size_t consumed = taken;
      if (stop != std::string_view::npos) {
        if (window[stop] == '\n') partial_ += '\n';
        ++consumed;
      }
      bytes.remove_prefix(consumed);
      if (partial_.size() == kMaxPieceLength || (!partial_.empty() && partial_.back() == '\n')) {
        const ScanStatus scan = convert_partial();
        if (scan != ScanStatus::kHandled) return scan;
      }
    }
    return ScanStatus::kHandled;
  }

  // Converts the piece gathered in partial_ on a copy.
  ScanStatus convert_partial() {
    const bool ends_line = partial_.back() == '\n';
    const std::string_view body(partial_.data(), partial_.size() - ends_line);
    const std::optional<FoundWord> first = find_word(body, 0);
    if (!first) {
      pass_line_without_words(ends_line);
      writer_.write_line(body, ends_line);
    } else {
      LineText text = LineText::copied(body, ends_line, line_);
      const ScanStatus scan = scan_line_from(text, context_, *first);
      if (scan != ScanStatus::kHandled) return scan;
      bool parenthesized = false;
      if (finish_piece(body, ends_line, text, parenthesized))
        writer_.write_converted(text.view(), text.ends_line(), parenthesized);
      else
        writer_.write_line(body, ends_line);
    }
    partial_.clear();
    return ScanStatus::kHandled;
  }

  // What follows the scan of every piece (`body` as read, with a line feed after it when
  // `ends_line`; `text` as converted). Returns whether the piece changed.
  bool finish_piece(std::string_view body, bool ends_line, LineText& text, bool& parenthesized) {
    parenthesized = context_.run.flags.end_line();
    const bool changed = parenthesized || text.changed();
    context_.stats->lines_changed += changed;
    if (changed && observer_) [[unlikely]]
      report_changed_piece(body, ends_line, text, parenthesized);
    context_.line_number += ends_line;
    return changed;
  }

  // Tells the observer of the piece that finish_piece found changed.
  [[gnu::noinline]] void report_changed_piece(std::string_view body, bool ends_line, LineText& text,
                                              bool parenthesized) {
    // Both texts are put together in rooms kept from piece to piece.
    observed_before_.assign(body);
    if (ends_line) observed_before_ += '\n';
    observed_after_.clear();
    if (parenthesized) observed_after_ += '(';
    observed_after_ += text.view();
    if (parenthesized) observed_after_ += ')';
    if (text.ends_line()) observed_after_ += '\n';
    observer_->line_changed(current(), observed_before_, observed_after_);
    if (!observer_->wants_more_pieces()) observer_ = nullptr;
  }

  // Writes the run of unchanged bytes that ends at `end`.
  [[gnu::always_inline]] void flush_verbatim(const char* end) {
    if (end > verbatim_begin_) writer_.write_verbatim({verbatim_begin_, end});
    verbatim_begin_ = end;
  }

  ConvertStatus flushed(ConvertStatus status) {
    if (!writer_.flush() && status == ConvertStatus::kOk) return ConvertStatus::kWriteFailed;
    return status;
  }

  // What ends the conversion when the scan reports `status`.
  ConvertStatus result_of(ScanStatus status) const {
    return convert_status_of(status, context_.run);
  }

  InputChunks input_;
  TextWriter writer_;
  const ConversionOptions& options_;
  // The observer while it wants pieces (null: none, or no more).
  LineObserver* observer_ = options_.observer;
  RepeatedValues cycle_values_;  // before context_, which points to it
  LineContext context_;
  const char* verbatim_begin_ = nullptr;  // start of the unchanged run not yet written
  long chunk_first_line_ = 0;           // the number of the line that holds the chunk's first byte
  std::size_t marked_line_ = 0;         // where the whole marked line being converted begins
  bool numbering_marked_line_ = false;  // current() works out that line's number
  std::string partial_;                 // a piece being gathered
  std::string line_;                    // the copy of the line being converted, when it needs one
  ReplacementRoom replacement_;         // the new text of a stretch of a line converted in place
  std::string observed_before_;         // a changed piece as the observer sees it, as read
  std::string observed_after_;          // and as written
};

}  // namespace

ConvertStatus convert_status_of(ScanStatus status, const RunState& run) {
  switch (status) {
    case ScanStatus::kHandled:
      return ConvertStatus::kOk;
    case ScanStatus::kStopped:  // the user's answer to a request for missing values
      return run.parting.abort_all ? ConvertStatus::kRunEnded : ConvertStatus::kAbandoned;
    case ScanStatus::kRunaway:
      return ConvertStatus::kRunawayLine;
    case ScanStatus::kSpeedOutOfRange:
      return ConvertStatus::kSpeedOutOfRange;
  }
  return ConvertStatus::kOk;
}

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
    case ConvertStatus::kInputChanged:
      return "Die Datei wurde während der Konvertierung verändert; die Zieldatei bleibt, wie "
             "sie war.";
    case ConvertStatus::kNameTooLong:
      return "Der Name der Zieldatei ist für das Zielverzeichnis zu lang.";
    case ConvertStatus::kNameCollision:
      return "Eine andere Datei ergäbe dieselbe Zieldatei.";
    case ConvertStatus::kInterrupted:
      return "Der Lauf wurde unterbrochen, bevor die Zieldatei geschrieben war; sie bleibt, wie "
             "sie war.";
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
                                       FileStats& stats, PendingOutput& output,
                                       FileIdentity* read) {
  InputFile input;
  if (!input.open(input_path, options.faults)) return ConvertStatus::kInputOpenFailed;
  if (read) *read = input.identity();
  if (!output_path.empty()) {
    if (input.is_same_file_as(output_path)) return ConvertStatus::kSameFile;
    if (name_too_long(output_path)) return ConvertStatus::kNameTooLong;
    if (!output.open(output_path, options.faults)) return ConvertStatus::kOutputOpenFailed;
  }
  NullSink dry_run;
  ByteSink& target = output_path.empty() ? static_cast<ByteSink&>(dry_run) : output;
  CopyingSink copying(target, options.output_copy);
  ByteSink& sink = options.output_copy ? static_cast<ByteSink&>(copying) : target;

  start_file(run, input_path, source_folder);
  CopyingSource reading(input, options.input_copy);
  ByteSource& source = options.input_copy ? static_cast<ByteSource&>(reading) : input;
  const ConvertStatus status = convert_stream(source, sink, options, run, stats);
  // A program written while it was read may be half old, half new.
  if (status == ConvertStatus::kOk && !input.unchanged_since_open())
    return ConvertStatus::kInputChanged;
  return status;
}

ConvertStatus convert_file(const std::string& input_path, const std::string& output_path,
                           std::string_view source_folder, const ConversionOptions& options,
                           RunState& run, FileStats& stats) {
  PendingOutput output;
  const ConvertStatus status =
      convert_file_uncommitted(input_path, output_path, source_folder, options, run, stats, output);
  // An abandoned file leaves nothing; a failed one leaves the output name untouched.
  if (!keeps_output(status) || output_path.empty()) return status;
  return output.commit() ? status : ConvertStatus::kWriteFailed;
}

}  // namespace tx8conv
