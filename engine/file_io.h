// The few file operations the engine needs, over the platform's C library, so that the
// same code runs on Linux and on Windows.
//
// Output files are written beside their final name and given it only when complete, so
// that a crash, a kill or a full disk never leaves a truncated program under that name.
#ifndef TX8CONV_ENGINE_FILE_IO_H_
#define TX8CONV_ENGINE_FILE_IO_H_

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "engine/byte_stream.h"
#include "engine/file_faults.h"

namespace tx8conv {

// What tells whether a file's content may have changed: which file it is, its size and the
// time of its last change. (Windows gives no file number here; there size and time tell.)
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of the file that `path` names now (links followed), or nullopt when none.
std::optional<FileIdentity> identity_of(const std::string& path);

// A program file opened for reading. Only a regular file (links followed) opens: a folder,
// a FIFO or a device never does, and opening never blocks.
class InputFile : public ByteSource {
 public:
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile() override;

  // Opens the regular file at `path`, meeting the faults of `faults` when given. Returns
  // false when it is missing, unreadable or not a regular file.
  bool open(const std::string& path, FileFaults* faults = nullptr);
  // True when `path` names this very file, whatever its spelling or links.
  bool is_same_file_as(const std::string& path) const;
  long read(char* buffer, std::size_t size) override;
  // The identity of the file when it was opened.
  const FileIdentity& identity() const { return identity_; }
  // True when the file still has the identity it had when it was opened, and its path still
  // names it: nobody wrote, truncated or replaced it meanwhile.
  bool unchanged_since_open() const;

 private:
  // Shortens a read of `size` bytes to what a test's faults let read; false when they let
  // nothing more be read (errno EIO).
  bool fit_to_room(std::size_t& size) const;

#ifdef _WIN32
  std::FILE* file_ = nullptr;
#else
  int descriptor_ = -1;
#endif
  std::string path_;
  FileIdentity identity_;
  FileFaults* faults_ = nullptr;
  std::uint64_t bytes_read_ = 0;
};

// A file being written beside its final path, under no name until it is committed where
// the system can do that (Linux, on most local file systems), else under a temporary name.
class PendingOutput : public ByteSink {
 public:
  PendingOutput() = default;
  PendingOutput(const PendingOutput&) = delete;
  PendingOutput& operator=(const PendingOutput&) = delete;
  ~PendingOutput() override;  // discards what was not committed

  // Creates the temporary file for `final_path`, meeting the faults of `faults` when given.
  // Returns false when that fails.
  bool open(const std::string& final_path, FileFaults* faults = nullptr);
  bool write(std::string_view bytes) override;
  // Closes the temporary file and gives it the final path. Returns false (and removes the
  // temporary file) when any write, the close or the naming failed.
  bool commit();
  // Closes and removes the temporary file.
  void discard();

 private:
  // Creates the file under a fresh temporary name; true when that worked.
  bool open_named();
  // Writes all of `bytes` to the temporary file; false when that failed.
  bool write_all(std::string_view bytes);
  // Closes the temporary file. Returns false when that failed.
  bool close_file();
#ifndef _WIN32
  // Commits a file that has no name yet.
  bool commit_unnamed();
#endif

#ifdef _WIN32
  std::FILE* file_ = nullptr;
#else
  int descriptor_ = -1;
  bool unnamed_ = false;  // created with O_TMPFILE: no name until committed
#endif
  std::string temp_path_;
  std::string final_path_;
  bool failed_ = false;
  FileFaults* faults_ = nullptr;
  std::uint64_t room_ = UINT64_MAX;  // bytes that can still be written
};

// True when the file system could not give the file at `path` its name because the name is
// too long for its folder.
bool name_too_long(const std::string& path);

}  // namespace tx8conv

#endif  // TX8CONV_ENGINE_FILE_IO_H_
