// The dialog inputs that are remembered from one start to the next, in section "opt" of the
// options file "konvkonf.cfg".
//
// SavedOptions holds UTF-8 text, as the dialog and the command line give it; the file holds
// Windows-1252, and the texts are converted on the way in and out. A stored text keeps at
// most 259 bytes of Windows-1252. The prefix and suffix are stored as typed, in their
// escape notation (settings/escapes.h), and decoded for the run when they are saved.
//
// Reading gives the default of each missing key, and of every key when the file is not
// read: it is read only when it is a regular file of at most kLargestOptionsFile bytes
// (base/small_file.h), so that a FIFO or a link to /dev/zero in its place neither hangs the
// program nor exhausts its memory. The caller learns why it was not read, to tell the
// user that the defaults apply. "IDD_KONVM40M41" sets the switch when it
// holds any integer other than 0, and when it holds none at all (missing, empty, not a
// number), so only an explicit 0 keeps M40 and M41 in the output.
//
// Saving stores the folders, the mask and the extension exactly or not at all: when one of
// them holds a character that Windows-1252 has no byte for, nothing is written and the
// caller gets a message to show. A prefix or suffix with such a character is treated like
// one whose escape notation is invalid: it gives no bytes for the run, and it is stored with
// a '?' in place of each such character (as Windows stores what it cannot convert), so that
// the file and the next start show what was typed as nearly as the file can hold it.
// A file that cannot be written does not stop a run; one that exists but is not read is
// not written either, so that its contents stay as they are.
#ifndef TX8CONV_SETTINGS_SAVED_OPTIONS_H_
#define TX8CONV_SETTINGS_SAVED_OPTIONS_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "base/small_file.h"

namespace tx8conv {

// The name of the options file in the folder that is current when the program starts.
inline constexpr std::string_view kOptionsFileName = "konvkonf.cfg";

// The largest options file that is read. The dialog writes seven values of at most 259
// bytes, about 2 KiB; 1 MiB leaves room for any comments and other sections a person may
// add, and is still read and parsed in a few milliseconds.
inline constexpr std::size_t kLargestOptionsFile = std::size_t{1} << 20;

// The seven remembered inputs; the member initialisers are the values of a first start.
struct SavedOptions {
  std::string source_folder = "C:\\";  // "IDD_KONVALT"
  std::string target_folder = "C:\\";  // "IDD_KONVNEU"
  std::string file_mask = "*.CNC";     // "IDD_KONVDATEI"
  std::string extension = "CN1";       // "IDD_KONVEXT"
  std::string prefix;                  // "IDD_KONVPRAEFIX", in escape notation
  std::string suffix;                  // "IDD_KONVSUFFIX", in escape notation
  bool remove_m40_m41 = true;          // "IDD_KONVM40M41"
  // "Protokoll", a key of our own that the dialogs never write: where the dialog programs
  // write the record of each run (empty: no record; see record/record_file.h).
  std::string record;
};

enum class SaveStatus {
  kSaved,             // all seven values are in the file
  kWriteFailed,       // the file could not be written (completely), or exists but is not
                      // read (see above); the run goes on all the same
  kFieldNotStorable,  // a folder, the mask or the extension cannot be stored; nothing was written
};

// What saving gives back for the run.
struct SaveResult {
  SaveStatus status = SaveStatus::kSaved;
  std::string message;       // German (UTF-8) text for kFieldNotStorable, naming the field
  std::string prefix_bytes;  // the decoded prefix; empty: nothing is written
  std::string suffix_bytes;  // the decoded suffix; empty: nothing is written
};

// The remembered inputs, and how their file was read.
struct LoadedOptions {
  SavedOptions options;  // each value the file does not give at its default
  SmallFileStatus file = SmallFileStatus::kRead;  // unless kRead, every value is its default
};

// The remembered inputs from the file at `options_path`, each missing one at its default.
LoadedOptions load_saved_options(const std::string& options_path);

// Writes the seven inputs to the file at `options_path`, one key after the other (prefix,
// suffix, source, target, mask, extension, switch), and decodes the prefix and suffix for
// the run. With kFieldNotStorable nothing is written and nothing decoded. The run's
// M40/M41 switch is `options.remove_m40_m41` itself.
SaveResult save_saved_options(const std::string& options_path, const SavedOptions& options);

}  // namespace tx8conv

#endif  // TX8CONV_SETTINGS_SAVED_OPTIONS_H_
