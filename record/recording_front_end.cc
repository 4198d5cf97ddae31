/*
 * Wraps a run front end and passes calls on to the inner one, adding work in two places.
 * request_missing_parameters first tries the answer book, looked up by the input's bare name, its
 * SHA-256 and the cycle line, and asks the inner front end only when no answers fill the
 * parameters. file_finished builds a RecordedFile from the outcome and its file log. In a check it
 * compares that file with the output on disk and tallies the result, then hands the file to the
 * writer if there is one, and only then forwards the outcome. The cached input digest is the only
 * state carried from one request to the next.
 */
#include "record/recording_front_end.h"

#include "base/native_path.h"
#include "engine/file_io.h"
#include "engine/file_log.h"

namespace tx8conv {
namespace {

// The bare name of the file at `path`.
std::string base_name(std::string_view path) {
  // Both '/' and '\\' count as separators, so "in\\part.nc" and "in/part.nc" both give "part.nc";
  // a path with no separator comes back whole.
  const std::size_t separator = path.find_last_of("/\\");
  return std::string(separator == std::string_view::npos ? path : path.substr(separator + 1));
}

// Every CheckResult value has its case, so each call raises exactly one counter by one.
void count(CheckResult result, CheckTotals& totals) {
  switch (result) {
    case CheckResult::kCurrent:
      ++totals.current;
      break;
    case CheckResult::kStale:
      ++totals.stale;
      break;
    case CheckResult::kMissing:
      ++totals.missing;
      break;
    case CheckResult::kNotCheckable:
      ++totals.not_checkable;
      break;
    case CheckResult::kFailed:
      ++totals.failed;
      break;
  }
}

}  // namespace

RecordingFrontEnd::RecordingFrontEnd(RunFrontEnd& inner, RecordWriter* writer,
                                     const AnswerBook* answers, RunMode mode)
    : inner_(inner), writer_(writer), answers_(answers), mode_(mode) {}

void RecordingFrontEnd::show_progress(std::string_view input_path, std::size_t index,
                                      std::size_t count) {
  inner_.show_progress(input_path, index, count);
}

void RecordingFrontEnd::show_message(std::string_view text) { inner_.show_message(text); }

bool RecordingFrontEnd::ask_yes_no(std::string_view text) { return inner_.ask_yes_no(text); }

void RecordingFrontEnd::request_missing_parameters(PartingParameters& parting) {
  if (answers_ && !answers_->empty()) {
    // Caches the digest of the last input asked about, so repeated requests for the same file hash
    // it only once; an unreadable file is looked up with an empty digest.
    if (input_digest_.first != parting.input_path) {
      const std::optional<FileDigest> digest = digest_of_file(parting.input_path);
      input_digest_ = {parting.input_path, digest ? digest->sha256 : std::string()};
    }
    const std::vector<GivenValue>* given = answers_->find(
        base_name(parting.input_path), input_digest_.second, parting.origins.cycle_line);
    // When no answers are found, or fill returns false, control falls through so the inner front
    // end asks for the values.
    if (given && AnswerBook::fill(*given, parting)) return;
  }
  inner_.request_missing_parameters(parting);
}

void RecordingFrontEnd::file_finished(const FileOutcome& outcome) {
  // When neither recording nor checking, nothing is gathered, but the outcome still reaches the
  // inner front end below.
  if (writer_ || mode_ == RunMode::kCheck) {
    RecordedFile file;
    file.outcome = outcome;
    const FileLog& log = log_of(outcome);
    file.input_sha256 = log.input_sha256;
    file.input_size = log.input_size;
    if (file.input_sha256.empty() && writer_) {
      // Not converted, or changed since: the record shows the input as it is now.
      if (const std::optional<FileDigest> digest = digest_of_file(outcome.input_path)) {
        file.input_sha256 = digest->sha256;
        file.input_size = digest->size;
      }
    }
    // Output digest and size are taken only when the status keeps an output and the log was kept
    // with some detail; otherwise they stay empty and 0, and a check would then compare against an
    // empty digest.
    if (keeps_output(outcome.status) && log.detail != FileLogDetail::kNone) {
      file.output_sha256 = log.output_sha256;
      file.output_size = log.output_size;
    }
    if (mode_ == RunMode::kCheck) {
      file.check = check_output(file);
      count(*file.check, check_totals_);
      // Missing, not checkable and failed results are listed too, not only stale ones.
      if (*file.check != CheckResult::kCurrent)
        findings_.push_back({*file.check, outcome.output_path});
    }
    // Added after the check so the writer also gets the check result and the digest of the output
    // on disk.
    if (writer_) writer_->add(std::move(file));
  }
  inner_.file_finished(outcome);
}

// Tests in order: abandoned gives kNotCheckable, any other non-ok status gives kFailed, no file
// gives kMissing, then sizes and digests are compared. Example: a fresh conversion of 1200 bytes
// against 1180 on disk is stale before the digests are compared. The disk digest is still read for
// the record and stays empty if it cannot be read. Equal sizes with an unreadable output count as
// kFailed.
CheckResult check_output(RecordedFile& file) {
  const FileOutcome& outcome = file.outcome;
  if (outcome.status == ConvertStatus::kAbandoned) return CheckResult::kNotCheckable;
  if (outcome.status != ConvertStatus::kOk) return CheckResult::kFailed;
  const std::optional<FileIdentity> existing = identity_of(outcome.output_path);
  if (!existing) return CheckResult::kMissing;
  // A size that differs tells without reading the file.
  if (existing->size != file.output_size) {
    const std::optional<FileDigest> digest = digest_of_file(outcome.output_path);
    if (digest) file.existing_output_sha256 = digest->sha256;
    return CheckResult::kStale;
  }
  const std::optional<FileDigest> digest = digest_of_file(outcome.output_path);
  if (!digest) return CheckResult::kFailed;
  file.existing_output_sha256 = digest->sha256;
  return digest->sha256 == file.output_sha256 ? CheckResult::kCurrent : CheckResult::kStale;
}

// A record needs the full log; a check alone needs only the output digest that check_output
// compares; a plain conversion or dry run logs nothing.
FileLogDetail log_detail_for(RunMode mode, bool recording) {
  if (recording) return FileLogDetail::kFull;
  return mode == RunMode::kCheck ? FileLogDetail::kOutputDigest : FileLogDetail::kNone;
}

}  // namespace tx8conv
