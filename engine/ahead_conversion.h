// Converting the files of a batch run ahead of the run, on worker threads.
//
// The run takes its files one after the other, as before; meanwhile the workers convert
// the next files into temporary outputs that nobody sees yet. A file's conversion depends
// on the run only through the angle turn that the previous file may leave armed, and on
// the user only when a cut-off cycle lacks values. So a worker assumes no armed angle and
// declines every question; the run takes the result when that assumption held and nothing
// was asked, and converts the file itself otherwise. A worker holds the subroutine map for
// a file (SubroutineLookup::hold); when the map may have changed meanwhile, the run also
// converts the file itself. Either way the output, the messages and their order are those
// of converting one file after the other.
//
// Converting ahead must not read what the run writes later. The caller makes sure that no
// output can replace an input or the map (see can_convert_ahead); a worker itself leaves
// an input that is a symbolic link to the run, since the link may lead into the target
// folder.
#ifndef TX8CONV_ENGINE_AHEAD_CONVERSION_H_
#define TX8CONV_ENGINE_AHEAD_CONVERSION_H_

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/convert.h"
#include "engine/file_io.h"
#include "engine/ordered_workers.h"

namespace tx8conv {

// One file of the run: where it is read from and written to (empty: a dry run).
struct FileJob {
  std::string input_path;
  std::string output_path;
};

// A file converted ahead.
struct AheadResult {
  bool usable = false;   // converted completely from no armed angle, nothing asked, map unchanged
  PendingOutput output;  // complete but not yet under its name
  FileStats stats;
  RunState state_after;  // the run's state after the file
};

// What every conversion of the run shares.
struct AheadSettings {
  std::string source_folder;
  std::string prefix;
  std::string suffix;
  bool remove_m40_m41 = true;
  std::string map_file_path;
};

// True when converting ahead cannot read anything that an earlier file's output replaces:
// the target folder is another folder than the source folder, and the map file does not lie
// in the target folder. False also when that cannot be told.
bool can_convert_ahead(const std::string& source_folder, const std::string& target_folder,
                       const std::string& map_file_path);

// The worker threads and their results.
class AheadConversions {
 public:
  // Starts up to `threads` workers (fewer when the system gives fewer).
  AheadConversions(std::vector<FileJob> jobs, AheadSettings settings, std::size_t threads);

  // Waits for the conversion of the next job (the first on the first call) and hands it
  // over. Returns null when no worker could be started.
  std::unique_ptr<AheadResult> take_next();

 private:
  std::unique_ptr<AheadResult> convert(const FileJob& job, SubroutineLookup& subroutines) const;

  const std::vector<FileJob> jobs_;
  const AheadSettings settings_;
  std::size_t submitted_ = 0;
  // Last, so that the workers stop before what they use goes.
  OrderedWorkers<FileJob, std::unique_ptr<AheadResult>> workers_;
};

}  // namespace tx8conv

#endif  // TX8CONV_ENGINE_AHEAD_CONVERSION_H_
