#include "engine/file_log.h"

#include <array>
#include <memory>

#include "engine/file_io.h"

namespace tx8conv {
namespace {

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

std::string_view without_line_end(std::string_view text) {
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  return text;
}

}  // namespace

std::span<const CycleValueField> cycle_value_fields(ParameterSet set) {
  if (set == ParameterSet::kCutOff) return kCutOffFields;
  return kPartGeometryFields;
}

std::optional<FileDigest> digest_of_file(const std::string& path) {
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
  if (result.sha256.empty()) return std::nullopt;
  return result;
}

FileLogger::FileLogger(FileLog& log, FileLogDetail detail, const ConversionOptions& inner)
    : log_(log), inner_(inner), options_(inner) {
  log_.detail = detail;
  options_.output_copy = this;
  if (detail == FileLogDetail::kFull) {
    options_.observer = this;
    options_.responder = this;
    options_.subroutines = this;
  }
}

void FileLogger::line_changed(long line_number, std::string_view before, std::string_view after) {
  if (inner_.observer) inner_.observer->line_changed(line_number, before, after);
  if (log_.lines.size() >= kMaxLoggedLines) {
    ++log_.lines_not_kept;
    return;
  }
  log_.lines.push_back(
      {line_number, std::string(without_line_end(before)), std::string(without_line_end(after))});
}

void FileLogger::request_missing_parameters(PartingParameters& parting) {
  inner_.responder->request_missing_parameters(parting);
}

void FileLogger::cycle_built(long line_number, std::string_view block,
                             const PartingParameters& parting) {
  if (inner_.responder) inner_.responder->cycle_built(line_number, block, parting);
  if (log_.cycles.size() >= kMaxLoggedCycles) {
    ++log_.cycles_not_kept;
    return;
  }
  LoggedCycle cycle{line_number, std::string(without_line_end(block)), {}};
  const ParameterSet set =
      block.starts_with("N217") ? ParameterSet::kCutOff : ParameterSet::kPartGeometry;
  for (const CycleValueField& field : cycle_value_fields(set))
    cycle.values.push_back({field.word, parting.*field.value, parting.origins.*field.origin});
  log_.cycles.push_back(std::move(cycle));
}

std::optional<std::string_view> FileLogger::find_replacement(std::string_view digits) {
  if (!inner_.subroutines) return std::nullopt;
  const std::optional<std::string_view> replacement = inner_.subroutines->find_replacement(digits);
  if (!replacement) return replacement;
  const auto known = call_index_.find(digits);
  if (known != call_index_.end()) {
    ++log_.calls[known->second].count;
  } else if (log_.calls.size() < kMaxLoggedCalls) {
    call_index_.emplace(std::string(digits), log_.calls.size());
    log_.calls.push_back({std::string(digits), std::string(*replacement), 1});
  } else {
    ++log_.calls_not_kept;
  }
  return replacement;
}

bool FileLogger::write(std::string_view bytes) {
  output_digest_.add(bytes);
  log_.output_size += bytes.size();
  return true;
}

void FileLogger::finish(const std::string& input_path, const FileIdentity& read) {
  log_.output_sha256 = output_digest_.finish();
  if (log_.detail != FileLogDetail::kFull) return;
  // The input is read once more; its digest counts only when nothing changed it since.
  if (identity_of(input_path) != read) return;
  std::optional<FileDigest> input = digest_of_file(input_path);
  if (input && identity_of(input_path) == read) {
    log_.input_sha256 = std::move(input->sha256);
    log_.input_size = input->size;
  }
}

}  // namespace tx8conv
