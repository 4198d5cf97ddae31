/*
 * Records one file's conversion into a FileLog: the constructor builds a copy of the caller's
 * options that routes the output, and at full detail also the input and the observer, responder
 * and subroutine hooks, through this logger, which forwards each call to the caller's own hook and
 * then keeps what it saw. Kept pieces of text are appended to the log's one shared text and
 * referred to by offset and length. finish reads the digests, so it belongs after the conversion
 * has written everything.
 */
#include "engine/file_log.h"

#include <algorithm>
#include <array>
#include <memory>

#include "engine/file_io.h"

namespace tx8conv {
namespace {

// cycle_built copies these in order into a cycle's value slots, each with the word, the value and
// where that value came from.
constexpr std::array<CycleValueField, 6> kCutOffFields = {{
    {"L1", &PartingParameters::material_diameter, &ValueOrigins::material_diameter},
    {"L2", &PartingParameters::part_length, &ValueOrigins::part_length},
    {"L3", &PartingParameters::parting_tool_width, &ValueOrigins::parting_tool_width},
    {"L7", &PartingParameters::parting_speed, &ValueOrigins::parting_speed},
    {"L8", &PartingParameters::parting_feed, &ValueOrigins::parting_feed},
    {"G59", &PartingParameters::zero_point, &ValueOrigins::zero_point},
}};
constexpr std::array<CycleValueField, 3> kPartGeometryFields = {{
    {"L9", &PartingParameters::part_diameter, &ValueOrigins::part_diameter},
    {"L10", &PartingParameters::tube_inner_diameter, &ValueOrigins::tube_inner_diameter},
    {"L11", &PartingParameters::chamfer, &ValueOrigins::chamfer},
}};
// Keeps value_count++ in cycle_built inside value_slots for either set.
static_assert(kCutOffFields.size() <= kMostCycleValues &&
              kPartGeometryFields.size() <= kMostCycleValues);

// Room for the texts of a typical file at once: its first changed lines, a few dozen
// cycle blocks and mapped numbers.
constexpr std::size_t kTypicalTextSize = 4096;
// Room for this many cycles and distinct mapped numbers at once; more grow the log as usual.
constexpr std::size_t kTypicalCycles = 16;
constexpr std::size_t kTypicalCalls = 32;

// The first eight bytes of `text` as one number, which with the length tells texts of up to
// eight bytes apart.
std::uint64_t head_of(std::string_view text) {
  // Packs bytes big-endian: "12" gives 0x3132, and "\0" "12" gives the same head but a length of
  // 3, so head and length together tell short texts apart.
  std::uint64_t head = 0;
  for (const char c : text.substr(0, sizeof head)) head = head << 8 | static_cast<unsigned char>(c);
  return head;
}

std::string_view without_line_end(std::string_view text) {
  // Drops one trailing '\n' only; a "\r" before it stays.
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  return text;
}

}  // namespace

std::span<const CycleValueField> cycle_value_fields(ParameterSet set) {
  // Any set other than kCutOff gets the part geometry fields.
  if (set == ParameterSet::kCutOff) return kCutOffFields;
  return kPartGeometryFields;
}

std::optional<FileDigest> digest_of_file(const std::string& path) {
  // Opens with no faults; any failed read gives nullopt rather than a partial digest.
  InputFile file;
  if (!file.open(path)) return std::nullopt;
  constexpr std::size_t kBlock = 64 * 1024;
  const auto buffer = std::make_unique_for_overwrite<char[]>(kBlock);
  Sha256 digest;
  FileDigest result;
  for (;;) {
    const long count = file.read(buffer.get(), kBlock);
    if (count < 0) return std::nullopt;
    if (count == 0) break;
    digest.add({buffer.get(), static_cast<std::size_t>(count)});
    result.size += static_cast<std::uint64_t>(count);
  }
  result.sha256 = digest.finish();
  // An empty digest from finish is taken as failure.
  if (result.sha256.empty()) return std::nullopt;
  return result;
}

bool DigestSink::write(std::string_view bytes) {
  digest.add(bytes);
  size += bytes.size();
  return true;
}

FileLogger::FileLogger(FileLog& log, FileLogDetail detail, const ConversionOptions& inner)
    : log_(log), inner_(inner), options_(inner) {
  log_.detail = detail;
  options_.output_copy = &output_;
  // Below full detail only the output is digested.
  if (detail == FileLogDetail::kFull) {
    options_.input_copy = &input_;
    options_.observer = this;
    options_.responder = this;
    options_.subroutines = this;
  }
}

LoggedText FileLogger::keep(std::string_view piece) {
  if (log_.text.empty()) log_.text.reserve(kTypicalTextSize);
  // With 10 bytes kept already, the piece "G0" becomes {10, 2} and the text grows to 12 bytes.
  const LoggedText kept{log_.text.size(), piece.size()};
  log_.text += piece;
  return kept;
}

void FileLogger::line_changed(long line_number, std::string_view before, std::string_view after) {
  if (inner_.observer) inner_.observer->line_changed(line_number, before, after);
  // The pieces past the kept ones are counted from the file's statistics.
  if (log_.lines.empty()) log_.lines.reserve(kMaxLoggedLines);
  // Lines past the limit are not stored; finish derives their count.
  if (log_.lines.size() < kMaxLoggedLines)
    log_.lines.push_back(
        {line_number, keep(without_line_end(before)), keep(without_line_end(after))});
}

bool FileLogger::wants_more_pieces() const {
  // Pieces are still wanted while the caller's observer wants them or the log has room.
  return (inner_.observer && inner_.observer->wants_more_pieces()) ||
         log_.lines.size() < kMaxLoggedLines;
}

void FileLogger::request_missing_parameters(PartingParameters& parting) {
  inner_.responder->request_missing_parameters(parting);
}

void FileLogger::cycle_built(long line_number, std::string_view block,
                             const PartingParameters& parting) {
  if (inner_.responder) inner_.responder->cycle_built(line_number, block, parting);
  // Past the limit a cycle is only counted, but the caller's responder has already seen it.
  if (log_.cycles.size() >= kMaxLoggedCycles) {
    ++log_.cycles_not_kept;
    return;
  }
  if (log_.cycles.empty()) log_.cycles.reserve(kTypicalCycles);
  LoggedCycle& cycle = log_.cycles.emplace_back();
  cycle.line_number = line_number;
  cycle.block = keep(without_line_end(block));
  // Blocks starting with N217 log the cut-off values, all others the part geometry.
  const ParameterSet set =
      block.starts_with("N217") ? ParameterSet::kCutOff : ParameterSet::kPartGeometry;
  for (const CycleValueField& field : cycle_value_fields(set))
    cycle.value_slots[cycle.value_count++] = {field.word, parting.*field.value,
                                              parting.origins.*field.origin};
}

std::optional<std::string_view> FileLogger::find_replacement(std::string_view digits) {
  // Only digits that get a replacement are logged.
  if (!inner_.subroutines) return std::nullopt;
  const std::optional<std::string_view> replacement = inner_.subroutines->find_replacement(digits);
  if (!replacement) return replacement;
  if (log_.calls.empty()) {
    log_.calls.reserve(kTypicalCalls);
    call_order_.reserve(kTypicalCalls);
  }
  const std::uint64_t head = head_of(digits);
  const auto text_of = [&](const OrderedCall& entry) {
    return log_.view(log_.calls[entry.call].digits);
  };
  // call_order_ stays sorted by head, then length, then full text for digits longer than eight
  // bytes, so the binary search lands on an equal entry or on where a new one belongs.
  const auto place = std::ranges::partition_point(call_order_, [&](const OrderedCall& entry) {
    if (entry.head != head) return entry.head < head;
    if (entry.size != digits.size()) return entry.size < digits.size();
    // Up to eight bytes, head and length decide alone and equal texts are never less.
    return entry.size > sizeof head && text_of(entry) < digits;
  });
  if (place != call_order_.end() && place->head == head && place->size == digits.size() &&
      (digits.size() <= sizeof head || text_of(*place) == digits)) {
    // Repeated digits only raise the count of their first entry.
    ++log_.calls[place->call].count;
  } else if (log_.calls.size() < kMaxLoggedCalls) {
    // The new entry indexes the call about to be pushed, keeping order and calls in step.
    call_order_.insert(place, {head, digits.size(), log_.calls.size()});
    log_.calls.push_back({keep(digits), keep(*replacement), 1});
  } else {
    ++log_.calls_not_kept;
  }
  return replacement;
}

void FileLogger::finish(ConvertStatus status, const FileStats& stats) {
  log_.output_sha256 = output_.digest.finish();
  log_.output_size = output_.size;
  if (log_.detail != FileLogDetail::kFull) return;
  // With 250 lines changed and 200 kept, 50 are reported as not kept.
  log_.lines_not_kept = stats.lines_changed - static_cast<long>(log_.lines.size());
  // A converted file was read to its end and did not change meanwhile; otherwise the input's
  // digest is left to whoever shows it.
  if (status == ConvertStatus::kOk) {
    log_.input_sha256 = input_.digest.finish();
    log_.input_size = input_.size;
  }
}

}  // namespace tx8conv
