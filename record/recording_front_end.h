// Gathers the record of a run: stands between the run and its front end, passes everything
// on, and turns each finished file into a RecordedFile for a RecordWriter. Also answers
// missing-parameter requests from an earlier record, and in a check compares each file's
// fresh conversion with the output on disk.
#ifndef TX8CONV_RECORD_RECORDING_FRONT_END_H_
#define TX8CONV_RECORD_RECORDING_FRONT_END_H_

#include <string>
#include <utility>
#include <vector>

#include "engine/batch.h"
#include "record/answers.h"
#include "record/run_record.h"

namespace tx8conv {

// What a check found wrong with one output.
struct CheckFinding {
  CheckResult result;
  std::string output_path;
};

class RecordingFrontEnd final : public RunFrontEnd {
 public:
  // Passes everything on to `inner`; records into `writer` (null: none), answers from
  // `answers` (null: none), and compares the outputs when `mode` is kCheck.
  RecordingFrontEnd(RunFrontEnd& inner, RecordWriter* writer, const AnswerBook* answers,
                    RunMode mode);

  void show_progress(std::string_view input_path, std::size_t index, std::size_t count) override;
  void show_message(std::string_view text) override;
  bool ask_yes_no(std::string_view text) override;
  void file_finished(const FileOutcome& outcome) override;
  void request_missing_parameters(PartingParameters& parting) override;

  // The counts of a check so far.
  const CheckTotals& check_totals() const { return check_totals_; }
  // Every output of a check that is not current, in the run's order.
  const std::vector<CheckFinding>& findings() const { return findings_; }

 private:
  RunFrontEnd& inner_;
  RecordWriter* writer_;
  const AnswerBook* answers_;
  RunMode mode_;
  CheckTotals check_totals_;
  std::vector<CheckFinding> findings_;
  std::pair<std::string, std::string> input_digest_;  // the last input asked about, its digest
};

// What a check finds for `file`, whose outcome and fresh conversion are filled in; sets its
// existing_output_sha256.
CheckResult check_output(RecordedFile& file);

// The level of logging that a run with `mode` needs, with or without a record.
FileLogDetail log_detail_for(RunMode mode, bool recording);

}  // namespace tx8conv

#endif  // TX8CONV_RECORD_RECORDING_FRONT_END_H_
