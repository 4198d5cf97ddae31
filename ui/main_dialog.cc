/*
 * Drives the main dialog. open fills the fields from the options file in the start-up folder, and
 * on_command hands each button to a private step while phase_ is kEditing. convert checks the
 * source folder, target folder, mask and extension in that order, saves the options, runs the
 * batch with this dialog as its front end (wrapped in a RecordingFrontEnd when a record is
 * written) and closes with 1. phase_ becomes kRunning before the run, so commands that arrive
 * meanwhile are dropped, and the RunFrontEnd overrides pace the progress line and call
 * before_run_box ahead of every box.
 */
#include "ui/main_dialog.h"

#include <algorithm>

#include "base/utf8.h"
#include "frontend/input_checks.h"
#include "record/record_file.h"
#include "record/recording_front_end.h"
#include "settings/saved_options.h"
#include "ui/dialog_layouts.h"

namespace tx8conv {
namespace {

// The longest folder path that a field can hand on whole (it is read with capacity 260).
constexpr std::size_t kLongestPath = kFieldCapacity - 1;

}  // namespace

MainDialog::MainDialog(DialogView& view, ShellServices& shell,
                       MissingParameterRequest& parameter_dialog, ProgressPacer::Clock clock)
    : view_(view),
      shell_(shell),
      parameter_dialog_(parameter_dialog),
      progress_(std::move(clock)) {}

void MainDialog::open() {
  startup_folder_ = tx8conv::startup_folder();
  options_path_ = startup_folder_ + std::string(kOptionsFileName);

  const SavedOptions options = load_saved_options(options_path_).options;
  view_.set_control_text(kSourceFolderField, options.source_folder);
  view_.set_control_text(kTargetFolderField, options.target_folder);
  view_.set_control_text(kFileMaskField, options.file_mask);
  view_.set_control_text(kExtensionField, options.extension);
  view_.set_control_text(kPrefixField, options.prefix);
  view_.set_control_text(kSuffixField, options.suffix);
  view_.set_checked(kRemoveM40M41Box, options.remove_m40_m41);
  record_setting_ = options.record;

  // The progress label waits for a run; the map file is always the default one.
  for (int id : {kProgressLabel, kMapFileField, kEditMapFileButton, kMapFileLabel}) {
    view_.set_enabled(id, false);
  }
}

void MainDialog::on_command(int id) {
  // Once a run starts or the dialog closes, every command is dropped, including those that arrive
  // while a box of the run is open.
  if (phase_ != Phase::kEditing) return;
  switch (id) {
    case kOkButton:
      convert();
      break;
    case kCancelButton:
      cancel();
      break;
    case kBrowseSourceButton:
      browse(kSourceFolderField);
      break;
    case kBrowseTargetButton:
      browse(kTargetFolderField);
      break;
    case kEditMapFileButton:
      edit_map_file();
      break;
    default:
      break;
  }
}

void MainDialog::on_help_request(int id) { shell_.show_control_help(id); }

void MainDialog::convert() {
  const std::string source = view_.control_text(kSourceFolderField, kFieldCapacity);
  // A missing source folder returns without any box and before the target is read, so the target
  // is never offered for creation.
  if (!ensure_folder(source, false)) return;
  const std::string target = view_.control_text(kTargetFolderField, kFieldCapacity);
  if (!ensure_folder(target, true)) return;
  const std::string mask = view_.control_text(kFileMaskField, kFieldCapacity);
  if (!is_valid_mask(mask)) {
    tell(kInvalidMaskMessage, MessageButtons::kOk, MessageIcon::kNone);
    return;
  }
  // Because the field is read with capacity 8, at most seven characters reach the check:
  // "ABCDEFGH" arrives as "ABCDEFG" and is still refused for its length.
  const std::string extension = view_.control_text(kExtensionField, kExtensionCapacity);
  if (const std::string_view problem = extension_problem(extension); !problem.empty()) {
    tell(problem, MessageButtons::kOk, MessageIcon::kNone);
    return;
  }

  // Every field is saved as it stands now, read afresh and whole.
  SavedOptions options;
  options.prefix = view_.control_text(kPrefixField, kFieldCapacity);
  options.suffix = view_.control_text(kSuffixField, kFieldCapacity);
  options.source_folder = view_.control_text(kSourceFolderField, kFieldCapacity);
  options.target_folder = view_.control_text(kTargetFolderField, kFieldCapacity);
  options.file_mask = view_.control_text(kFileMaskField, kFieldCapacity);
  options.extension = view_.control_text(kExtensionField, kFieldCapacity);
  options.remove_m40_m41 = view_.is_checked(kRemoveM40M41Box);
  // Saving comes before the run, so the options are stored even when the run later fails; only
  // kFieldNotStorable stops here.
  SaveResult saved = save_saved_options(options_path_, options);
  // A folder text that the options file cannot hold would come back changed next time.
  if (saved.status == SaveStatus::kFieldNotStorable) {
    tell(saved.message, MessageButtons::kOk, MessageIcon::kWarning);
    return;
  }

  phase_ = Phase::kRunning;
  view_.show_wait_cursor();
  view_.set_enabled(kProgressLabel, true);
  ConversionRun run;
  run.source_folder = source;
  run.file_mask = mask;
  run.target_folder = target;
  run.new_extension = extension;
  // The run takes the byte forms produced by the save, not the field texts.
  run.prefix = std::move(saved.prefix_bytes);
  run.suffix = std::move(saved.suffix_bytes);
  // The map file name is joined to the start-up folder, so it resolves there whatever the current
  // folder is later.
  run.map_file_path = startup_folder_ + view_.control_text(kMapFileField, kFieldCapacity);
  run.remove_m40_m41 = options.remove_m40_m41;
  std::unique_ptr<RecordWriter> record = start_record(run);
  // This is built in every case but handed to the run only when a record was started; otherwise
  // the run talks to this dialog directly.
  RecordingFrontEnd recording(*this, record.get(), nullptr, RunMode::kConvert);
  const BatchSummary summary =
      run_batch(run, record ? static_cast<RunFrontEnd&>(recording) : *this);
  draw_waiting_progress();  // the last file of the run stands
  // A failed finish is reported as a warning, yet the dialog still closes with 1.
  if (record && !record->finish({iso_time(now_seconds()), summary, recording.check_totals()}))
    tell("Das Protokoll \"" + record_path_ + "\" konnte nicht geschrieben werden.",
         MessageButtons::kOk, MessageIcon::kWarning);
  view_.restore_cursor();
  shell_.quit_help();
  phase_ = Phase::kClosed;
  view_.close(1);
}

std::unique_ptr<RecordWriter> MainDialog::start_record(ConversionRun& run) {
  std::string problem;
  // No path with an empty problem means no record is wanted and nothing is told. A non-empty
  // problem is shown, and the run goes on without a record.
  const std::optional<std::string> path =
      record_path_for_setting(record_setting_, startup_folder_, now_seconds(), problem);
  if (!path) {
    if (!problem.empty()) tell(problem, MessageButtons::kOk, MessageIcon::kWarning);
    return nullptr;
  }
  record_path_ = *path;
  std::unique_ptr<RecordWriter> record = make_record_writer(record_path_);
  std::vector<RecordedOption> options = recorded_run_options(run);
  options.push_back({"report", record_path_});
  if (!record->begin({TX8CONV_VERSION, iso_time(now_seconds()), RunMode::kConvert, options,
                      record_map(run.map_file_path)})) {
    tell("Das Protokoll \"" + record_path_ +
             "\" kann nicht angelegt werden.\rDie Konvertierung läuft ohne Protokoll.",
         MessageButtons::kOk, MessageIcon::kWarning);
    return nullptr;
  }
  run.log = FileLogDetail::kFull;
  return record;
}

void MainDialog::cancel() {
  shell_.quit_help();
  phase_ = Phase::kClosed;
  view_.close(0);
}

void MainDialog::browse(int field) {
  const std::optional<std::string> chosen =
      shell_.pick_folder(view_.control_text(field, kFieldCapacity));
  // A longer path would be cut when the field is read, and name another folder.
  if (chosen && count_characters(*chosen) <= kLongestPath) view_.set_control_text(field, *chosen);
}

void MainDialog::edit_map_file() {
  shell_.open_in_editor(startup_folder_ + view_.control_text(kMapFileField, kFieldCapacity),
                        startup_folder_);
}

bool MainDialog::ensure_folder(const std::string& folder, bool offer_to_create) {
  if (folder_exists(folder)) return true;
  if (!offer_to_create) return false;
  const UserMessage question{std::string(kCreateFolderQuestion), folder, MessageButtons::kYesNo,
                             MessageIcon::kWarning};
  if (!view_.show_message_box(question)) return false;
  if (create_folder(folder)) return true;
  // create_folder fails, for example, when the parent folder is missing or a file already has that
  // name; the folder text then becomes the box's caption.
  view_.show_message_box(
      {std::string(kInvalidFolderMessage), folder, MessageButtons::kOk, MessageIcon::kWarning});
  return false;
}

bool MainDialog::tell(std::string_view text, MessageButtons buttons, MessageIcon icon) {
  return view_.show_message_box({std::string(text), "", buttons, icon});
}

void MainDialog::draw_progress(std::string_view input_path) {
  view_.set_control_text(kProgressLine, input_path);
  view_.refresh();
}

void MainDialog::draw_waiting_progress() {
  // Draws only when the pacer holds back a path; otherwise the line is left as last drawn.
  if (const std::optional<std::string> waiting = progress_.take_waiting()) draw_progress(*waiting);
}

void MainDialog::before_run_box() {
  // The line is brought up to date before the keys are dropped, so both happen before the box
  // appears.
  draw_waiting_progress();
  view_.discard_typed_keys();
}

void MainDialog::show_progress(std::string_view input_path, std::size_t, std::size_t) {
  // index and count are not used; the pacer alone decides whether this path is drawn now or held
  // back.
  if (progress_.next(input_path)) draw_progress(input_path);
}

void MainDialog::show_message(std::string_view text) {
  before_run_box();
  tell(text, MessageButtons::kOk, MessageIcon::kNone);
}

bool MainDialog::ask_yes_no(std::string_view text) {
  before_run_box();
  return tell(text, MessageButtons::kYesNo, MessageIcon::kNone);
}

// The dialog shows no per-file outcome: the run's questions and closing message say it all.
void MainDialog::file_finished(const FileOutcome&) {}

void MainDialog::request_missing_parameters(PartingParameters& parting) {
  before_run_box();
  parameter_dialog_.request_missing_parameters(parting);
}

}  // namespace tx8conv
