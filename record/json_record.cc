#include "record/json_record.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "base/utf8.h"
#include "engine/file_io.h"
#include "record/json_writer.h"
#include "settings/cp1252.h"

namespace tx8conv {
namespace {

bool is_ascii(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// A record of ten thousand files holds millions of values, so each file is written as it
// comes, straight into text, without a document in between.
using Text = rapidjson::StringBuffer;

// What each part of the record is written with: a file on one line, the head and the
// totals with an indent of two.
template <class Writer>
class JsonOut {
 public:
  explicit JsonOut(Text& text) : writer_(text) {}

  Writer& writer() { return writer_; }

  void begin_object(std::string_view key) {
    name(key);
    writer_.StartObject();
  }
  void begin_array(std::string_view key) {
    name(key);
    writer_.StartArray();
  }
  // The array `key` with an object for each of `items`, whose fields `put_fields` writes.
  template <class Items, class PutFields>
  void objects(std::string_view key, const Items& items, PutFields put_fields) {
    begin_array(key);
    for (const auto& item : items) {
      writer_.StartObject();
      put_fields(item);
      writer_.EndObject();
    }
    writer_.EndArray();
  }
  // The array `key` with a tuple (an array whose places have fixed meanings) for each of
  // `items`, whose places `put_places` writes. As tuples, a list of many small items takes
  // half the room and half the writing that objects take.
  template <class Items, class PutPlaces>
  void tuples(std::string_view key, const Items& items, PutPlaces put_places) {
    begin_array(key);
    for (const auto& item : items) {
      writer_.StartArray();
      put_places(item);
      writer_.EndArray();
    }
    writer_.EndArray();
  }
  // The text of `value`, which is UTF-8.
  void text(std::string_view key, std::string_view value) {
    name(key);
    string(value);
  }
  // One of the record's own words, which need no escaping.
  void word(std::string_view key, std::string_view value) {
    name(key);
    word(value);
  }
  void word(std::string_view value) { plain(value); }
  // Program text: Windows-1252 bytes, as the characters they stand for.
  void program_text(std::string_view key, std::string_view bytes) {
    name(key);
    program_text(bytes);
  }
  void program_text(std::string_view bytes) {
    // Most program text is ASCII, which is the same in both.
    if (is_ascii(bytes))
      string(bytes);
    else
      string(cp1252_to_utf8(bytes));
  }
  // Text that may hold names of the system (a path, a cause naming files): UTF-8, where each
  // byte that is none shows as U+FFFD.
  void system_text(std::string_view key, std::string_view value) {
    if (is_ascii(value))
      text(key, value);
    else
      text(key, well_formed_utf8(value));
  }
  // A digest, or null for none.
  void digest(std::string_view key, std::string_view sha256) {
    name(key);
    if (sha256.empty())
      writer_.Null();
    else
      plain(sha256);
  }
  void number(std::string_view key, std::int64_t value) {
    name(key);
    number(value);
  }
  void number(std::int64_t value) { writer_.Int64(value); }
  void unsigned_number(std::string_view key, std::uint64_t value) {
    name(key);
    writer_.Uint64(value);
  }
  // A value of a cycle; one that is not finite has no number in JSON and shows as null.
  void real(double value) {
    if (std::isfinite(value))
      writer_.Real(value);
    else
      writer_.Null();
  }
  void boolean(std::string_view key, bool value) {
    name(key);
    writer_.Bool(value);
  }
  void null(std::string_view key) {
    name(key);
    null();
  }
  void null() { writer_.Null(); }

 private:
  void name(std::string_view key) { plain(key); }
  void string(std::string_view value) {
    if constexpr (std::is_same_v<Writer, JsonWriter>)
      writer_.Text(value);
    else
      writer_.String(value.data(), size_of(value));
  }
  // Text that needs no escaping, which the line writer copies without a look.
  void plain(std::string_view value) {
    if constexpr (std::is_same_v<Writer, JsonWriter>)
      writer_.Plain(value);
    else
      string(value);
  }
  static rapidjson::SizeType size_of(std::string_view text) {
    return static_cast<rapidjson::SizeType>(text.size());
  }

  Writer writer_;
};

using Line = JsonOut<JsonWriter>;
using Indented = JsonOut<rapidjson::PrettyWriter<Text>>;

// A file's input or output: its path, and its size and digest, or nulls when there is none.
void put_file(Line& out, std::string_view key, const std::string& path, std::uint64_t size,
              const std::string& sha256) {
  out.begin_object(key);
  out.system_text("path", path);
  if (sha256.empty())
    out.null("size");
  else
    out.unsigned_number("size", size);
  out.digest("sha256", sha256);
  out.writer().EndObject();
}

void put_changed_lines(Line& out, const FileLog& log) {
  out.tuples("changed_lines", log.lines, [&](const LoggedLine& line) {
    out.number(line.line_number);
    out.program_text(log.view(line.before));
    out.program_text(log.view(line.after));
  });
  out.number("changed_lines_not_shown", log.lines_not_kept);
}

void put_cycles(Line& out, const FileLog& log) {
  out.objects("cycles", log.cycles, [&](const LoggedCycle& cycle) {
    out.number("line", cycle.line_number);
    out.program_text("block", log.view(cycle.block));
    out.tuples("values", cycle.values(), [&](const LoggedValue& value) {
      out.word(value.word);
      out.real(value.value);
      // The line that set the value, the word for where else it came from, or null.
      const std::string_view given = origin_key(value.origin);
      if (value.origin > 0)
        out.number(value.origin);
      else if (!given.empty())
        out.word(given);
      else
        out.null();
    });
  });
  out.number("cycles_not_shown", log.cycles_not_kept);
}

void put_calls(Line& out, const FileOutcome& outcome) {
  const FileLog& log = log_of(outcome);
  out.number("calls_mapped", outcome.stats.calls_mapped);
  out.tuples("mapped_calls", log.calls, [&](const LoggedCall& call) {
    out.program_text(log.view(call.digits));
    out.program_text(log.view(call.replacement));
    out.number(call.count);
  });
  out.number("mapped_calls_not_shown", log.calls_not_kept);
  out.number("calls_unmapped", outcome.stats.calls_unmapped);
  out.tuples("unmapped_calls", outcome.stats.unmapped_calls, [&](const UnmappedCall& call) {
    out.number(call.line_number);
    out.program_text(call.digits);
  });
}

void put_file_entry(Line& out, const RecordedFile& file) {
  const FileOutcome& outcome = file.outcome;
  out.writer().StartObject();
  out.system_text("name", outcome.name);
  put_file(out, "input", outcome.input_path, file.input_size, file.input_sha256);
  put_file(out, "output", outcome.output_path, file.output_size, file.output_sha256);
  out.word("outcome", outcome_key(outcome.status));
  out.word("status", status_key(outcome.status));
  const std::string cause = shown_cause(outcome);
  if (cause.empty())
    out.null("cause");
  else
    out.system_text("cause", cause);
  if (file.check) {
    out.word("check", check_key(*file.check));
    out.digest("existing_output_sha256", file.existing_output_sha256);
  }
  out.number("lines_changed", outcome.stats.lines_changed);
  put_changed_lines(out, log_of(outcome));
  out.number("cycles_built", outcome.stats.cycles_built);
  put_cycles(out, log_of(outcome));
  put_calls(out, outcome);
  out.writer().EndObject();
}

std::string_view mode_key(RunMode mode) {
  switch (mode) {
    case RunMode::kCheck:
      return "check";
    case RunMode::kDryRun:
      return "dry_run";
    case RunMode::kConvert:
      break;
  }
  return "convert";
}

void put_option(Indented& out, const RecordedOption& option) {
  if (const auto* text = std::get_if<std::string>(&option.value))
    out.system_text(option.name, *text);
  else if (const auto* flag = std::get_if<bool>(&option.value))
    out.boolean(option.name, *flag);
  else
    out.number(option.name, std::get<long>(option.value));
}

void put_header(Indented& out, const RunHeader& header) {
  out.text("format", "tx8conv-record");
  out.number("format_version", kRecordFormatVersion);
  out.text("program_version", header.program_version);
  out.text("mode", mode_key(header.mode));
  out.text("started", header.started);
  out.begin_object("options");
  for (const RecordedOption& option : header.options) put_option(out, option);
  out.writer().EndObject();
  out.begin_object("map");
  out.system_text("path", header.map.path);
  out.boolean("present", header.map.present);
  out.digest("sha256", header.map.sha256);
  if (header.map.present)
    out.number("entries", header.map.entries);
  else
    out.text("entries", "fehlt");
  out.writer().EndObject();
}

void put_totals(Indented& out, const RunFooter& footer, bool checking) {
  const BatchSummary& s = footer.summary;
  out.begin_object("totals");
  out.number("matched", s.matched);
  out.number("converted", s.converted);
  out.number("abandoned", s.abandoned);
  out.number("failed", s.failed);
  out.boolean("ended_early", s.ended_early);
  out.number("interrupted_by", s.interrupted_by);
  out.boolean("folder_unreadable", s.folder_unreadable);
  out.number("lines_changed", s.lines_changed);
  out.number("cycles_built", s.cycles_built);
  out.number("calls_mapped", s.calls_mapped);
  out.number("calls_unmapped", s.calls_unmapped);
  if (checking) {
    const CheckTotals& c = footer.check;
    out.begin_object("check");
    out.number("current", c.current);
    out.number("stale", c.stale);
    out.number("missing", c.missing);
    out.number("not_checkable", c.not_checkable);
    out.number("failed", c.failed);
    out.writer().EndObject();
  }
  out.writer().EndObject();
}

std::string_view view_of(const Text& text) { return {text.GetString(), text.GetSize()}; }

class JsonRecord final : public RecordWriter {
 public:
  explicit JsonRecord(std::string path) : path_(std::move(path)) {}

  bool begin(const RunHeader& header) override {
    if (!output_.open(path_)) return false;
    checking_ = header.mode == RunMode::kCheck;
    Text text;
    Indented out(text);
    out.writer().SetIndent(' ', 2);
    out.writer().StartObject();
    put_header(out, header);
    // The object stays open: the files and the totals follow.
    return write(view_of(text)) && write(",\n  \"files\": [");
  }

  void add(RecordedFile file) override {
    for (const char c : first_ ? std::string_view("\n    ") : std::string_view(",\n    "))
      text_.Put(c);
    first_ = false;
    Line out(text_);
    put_file_entry(out, file);
    if (text_.GetSize() >= kWriteSize) write_files();
  }

  bool finish(const RunFooter& footer) override {
    write_files();
    Text text;
    Indented out(text);
    out.writer().SetIndent(' ', 2);
    // The totals go on the record's own object, which begin() left open.
    out.writer().StartObject();
    out.text("finished", footer.finished);
    put_totals(out, footer, checking_);
    out.writer().EndObject();
    write(first_ ? "]," : "\n  ],");
    write(view_of(text).substr(1));
    write("\n");
    return ok_ && output_.commit();
  }

 private:
  bool write(std::string_view text) {
    ok_ = ok_ && output_.write(text);
    return ok_;
  }

  // Writes the files' entries gathered so far.
  void write_files() {
    write(view_of(text_));
    text_.Clear();
  }

  // The files' entries are written in blocks of about this size: one write for each file
  // would cost the run a call into the system per file.
  static constexpr std::size_t kWriteSize = 1 << 20;

  std::string path_;
  PendingOutput output_;
  Text text_;  // the files' entries not yet written
  bool ok_ = true;
  bool first_ = true;
  bool checking_ = false;
};

}  // namespace

std::unique_ptr<RecordWriter> make_json_record(const std::string& path) {
  return std::make_unique<JsonRecord>(path);
}

}  // namespace tx8conv
