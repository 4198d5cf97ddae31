// Failures that tests make the file operations of a run meet, in the manner of a test
// environment that fails an open or a write: a run is handed a FileFaults, and a real run
// has none (a null pointer). Worker threads call it too, so an implementation must be safe
// to call from several threads at once.
#ifndef TX8CONV_ENGINE_FILE_FAULTS_H_
#define TX8CONV_ENGINE_FILE_FAULTS_H_

#include <cstdint>
#include <string>

namespace tx8conv {

class FileFaults {
 public:
  virtual ~FileFaults() = default;
  // The errno with which opening the input at `path` fails, or 0 to open it.
  virtual int open_input(const std::string& path) = 0;
  // The errno with which creating the output for `final_path` fails, or 0 to create it.
  virtual int create_output(const std::string& final_path) = 0;
  // Learns that a file that open_input or create_output let open was closed again, or did
  // not open after all.
  virtual void closed() = 0;
  // The bytes of the input at `path` that read before reading fails with EIO.
  virtual std::uint64_t input_room(const std::string& path) = 0;
  // The bytes of the output for `final_path` that are written before writing fails with
  // ENOSPC.
  virtual std::uint64_t output_room(const std::string& final_path) = 0;
};

}  // namespace tx8conv

#endif  // TX8CONV_ENGINE_FILE_FAULTS_H_
