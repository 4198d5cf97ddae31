/*
 * Turns run data into what a record shows: the run's options as named values, fixed keys for
 * statuses, outcomes and check results, German words for the check results, UTC timestamps, and
 * the subroutine map as found at the start. The functions keep no state between calls. The key
 * switches return an empty string for a value they have no case for, except outcome_key, which
 * maps every unlisted status to "failed".
 */
#include "record/run_record.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "base/sha256.h"
#include "base/small_file.h"
#include "engine/subroutine_map.h"
#include "settings/cp1252.h"
#include "settings/profile.h"

namespace tx8conv {

// The prefix and suffix are held as Windows-1252 bytes and converted to UTF-8 here so that the
// record holds readable text; the other values go into the variant unchanged.
std::vector<RecordedOption> recorded_run_options(const ConversionRun& run) {
  return {
      {"source", run.source_folder},
      {"target", run.target_folder},
      {"mask", run.file_mask},
      {"ext", run.new_extension},
      {"prefix", cp1252_to_utf8(run.prefix)},
      {"suffix", cp1252_to_utf8(run.suffix)},
      {"remove-m40-m41", run.remove_m40_m41},
      {"map", run.map_file_path},
  };
}

// Distinct failures such as kWriteFailed and kSameFile both give "failed" here; status_key keeps
// them apart.
std::string_view outcome_key(ConvertStatus status) {
  switch (status) {
    case ConvertStatus::kOk:
      return "converted";
    case ConvertStatus::kAbandoned:
      return "abandoned";
    case ConvertStatus::kRunEnded:
      return "run_ended";
    case ConvertStatus::kInterrupted:
      return "interrupted";
    default:
      return "failed";
  }
}

std::string_view status_key(ConvertStatus status) {
  switch (status) {
    case ConvertStatus::kOk:
      return "ok";
    case ConvertStatus::kAbandoned:
      return "abandoned";
    case ConvertStatus::kRunEnded:
      return "run_ended";
    case ConvertStatus::kInputOpenFailed:
      return "input_open_failed";
    case ConvertStatus::kOutputOpenFailed:
      return "output_open_failed";
    case ConvertStatus::kSameFile:
      return "same_file";
    case ConvertStatus::kReadFailed:
      return "read_failed";
    case ConvertStatus::kWriteFailed:
      return "write_failed";
    case ConvertStatus::kRunawayLine:
      return "runaway_line";
    case ConvertStatus::kSpeedOutOfRange:
      return "speed_out_of_range";
    case ConvertStatus::kInputChanged:
      return "input_changed";
    case ConvertStatus::kNameTooLong:
      return "name_too_long";
    case ConvertStatus::kNameCollision:
      return "name_collision";
    case ConvertStatus::kInterrupted:
      return "interrupted";
  }
  return "";
}

// The outcome's own cause wins over the generic description of its status; a converted file shows
// no cause.
std::string shown_cause(const FileOutcome& outcome) {
  if (outcome.status == ConvertStatus::kOk) return "";
  if (!outcome.cause.empty()) return outcome.cause;
  return std::string(describe(outcome.status));
}

std::string_view check_key(CheckResult result) {
  switch (result) {
    case CheckResult::kCurrent:
      return "current";
    case CheckResult::kStale:
      return "stale";
    case CheckResult::kMissing:
      return "missing";
    case CheckResult::kNotCheckable:
      return "not_checkable";
    case CheckResult::kFailed:
      return "failed";
  }
  return "";
}

std::string_view check_words(CheckResult result) {
  switch (result) {
    case CheckResult::kCurrent:
      return "aktuell";
    case CheckResult::kStale:
      return "veraltet";
    case CheckResult::kMissing:
      return "fehlt";
    case CheckResult::kNotCheckable:
      return "nicht prüfbar";
    case CheckResult::kFailed:
      return "fehlgeschlagen";
  }
  return "";
}

// Only the two special origin values have a word; any other origin gives an empty string.
std::string_view origin_key(long origin) {
  if (origin == kTypedByUser) return "typed";
  if (origin == kTakenFromRecord) return "record";
  return "";
}

// gmtime_s and gmtime_r both fill the caller's tm rather than a shared static one. The 32-byte
// buffer holds the 20 characters plus the terminator, e.g. 0 gives "1970-01-01T00:00:00Z".
std::string iso_time(std::int64_t seconds) {
  const auto time = static_cast<std::time_t>(seconds);
  std::tm parts{};
#ifdef _WIN32
  gmtime_s(&parts, &time);
#else
  gmtime_r(&time, &parts);
#endif
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

// Whole seconds of the system clock since its epoch; the fraction is cut off.
std::int64_t now_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Whenever read_small_file does not report kRead, the map comes back with present false, an empty
// digest and 0 entries.
MapRecord record_map(const std::string& path) {
  MapRecord map;
  map.path = path;
  SmallFile file = read_small_file(path, kLargestMapFile);
  if (file.status != SmallFileStatus::kRead) return map;
  map.present = true;
  // The digest is taken over the raw bytes before they are moved into parse_profile, so it must
  // stay ahead of the next line.
  map.sha256 = sha256_hex(file.bytes);
  // entries is the "anz" value of section "Subroutines", with 0 passed as the default.
  map.entries = profile_int(parse_profile(std::move(file.bytes)), "Subroutines", "anz", 0);
  return map;
}

}  // namespace tx8conv
