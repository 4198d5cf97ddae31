// The main dialog's logic: it fills the fields with the remembered inputs, checks them when
// the user presses "OK / Konvertieren", saves them and runs the conversion of the folder,
// then closes. "Abbruch" (also Esc and the close box) closes without a run.
//
// The dialog draws nothing itself: a DialogView shows it, ShellServices picks folders,
// starts the editor and shows help, and the missing-parameter requests of the run go to
// the given MissingParameterRequest (the missing-parameter dialog, owned by this dialog's
// window). One dialog serves one run: after the run it closes with 1, after "Abbruch"
// with 0. While the run works, commands of the dialog's own controls are ignored.
//
// The progress line of a run is drawn at the pace of a ProgressPacer. Before each message,
// question and missing-parameter request of the run, the line is brought up to the file
// it concerns and the keys typed during the run are dropped: they must not answer a box
// that the user has not seen.
#ifndef TX8CONV_UI_MAIN_DIALOG_H_
#define TX8CONV_UI_MAIN_DIALOG_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "engine/batch.h"
#include "record/run_record.h"
#include "ui/dialog_view.h"
#include "ui/progress_pacer.h"
#include "ui/shell_services.h"

namespace tx8conv {

// The extension is checked and used as read with this capacity: at most 7 characters.
inline constexpr std::size_t kExtensionCapacity = 8;

class MainDialog : public RunFrontEnd {
 public:
  // `clock` paces the progress line.
  MainDialog(DialogView& view, ShellServices& shell, MissingParameterRequest& parameter_dialog,
             ProgressPacer::Clock clock = std::chrono::steady_clock::now);

  // Takes the current folder as the start-up folder, fills the fields from the options
  // file there and disables the controls that wait for a run or are never used.
  void open();
  // Carries out the command of control `id` (1, 2, 131, 128, 122; others are ignored).
  void on_command(int id);
  // The user asked for help on control `id`.
  void on_help_request(int id);

  // The folder that was current when the dialog opened, with a separator at its end.
  const std::string& startup_folder() const { return startup_folder_; }

  // What the run shows and asks goes to this dialog.
  void show_progress(std::string_view input_path, std::size_t index, std::size_t count) override;
  void show_message(std::string_view text) override;
  bool ask_yes_no(std::string_view text) override;
  void file_finished(const FileOutcome& outcome) override;
  void request_missing_parameters(PartingParameters& parting) override;

 private:
  enum class Phase { kEditing, kRunning, kClosed };

  // The OK command: checks, saves, runs and closes; stops at the first failed check.
  void convert();
  // Closes without a run; nothing is saved.
  void cancel();
  // Lets the user pick the folder of `field`.
  void browse(int field);
  // Opens the subroutine map file in the editor.
  void edit_map_file();
  // True when `folder` exists; with `offer_to_create`, asks to create a missing one and
  // reports a failure to do so.
  bool ensure_folder(const std::string& folder, bool offer_to_create);
  // Starts the record that the options file asks for, and has `run` log for it; null when
  // it asks for none or the record cannot be started (the user is told).
  std::unique_ptr<RecordWriter> start_record(ConversionRun& run);
  // A message box with an empty caption.
  bool tell(std::string_view text, MessageButtons buttons, MessageIcon icon);
  // Shows `input_path` in the progress line now.
  void draw_progress(std::string_view input_path);
  // Draws the progress line's waiting file, if any.
  void draw_waiting_progress();
  // Readies the dialog for a box of the run: the line names the file the box is about, and
  // the keys typed meanwhile are gone.
  void before_run_box();

  DialogView& view_;
  ShellServices& shell_;
  MissingParameterRequest& parameter_dialog_;
  std::string startup_folder_;
  std::string options_path_;
  std::string record_setting_;  // where the options file asks for the record of a run
  std::string record_path_;     // the record of the run, once started
  ProgressPacer progress_;
  Phase phase_ = Phase::kEditing;
};

}  // namespace tx8conv

#endif  // TX8CONV_UI_MAIN_DIALOG_H_
