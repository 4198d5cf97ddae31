// Reading a small file whole, such as a settings file, without ever waiting on or running
// through something that is not a file of bounded size.
//
// The name is opened without waiting (a FIFO would otherwise wait for a writer for ever),
// and only then is the opened object checked: a regular file is read, anything else (a
// folder, a FIFO, a device such as /dev/zero, a socket) is refused unread. Checking the
// name first and opening it after would let it be swapped in between. A file larger than
// the caller's bound is refused too, also when it grows while being read, so that no file
// costs more memory than the bound.
#ifndef TX8CONV_BASE_SMALL_FILE_H_
#define TX8CONV_BASE_SMALL_FILE_H_

#include <cstddef>
#include <string>

namespace tx8conv {

enum class SmallFileStatus {
  kRead,        // the bytes are the whole file
  kMissing,     // nothing bears the name (or a link points to nothing)
  kNotAFile,    // a folder, a FIFO, a device or a socket: never read
  kTooLarge,    // the file holds more bytes than allowed
  kUnreadable,  // it could not be opened or read: no permission, an I/O error
};

// What reading gave: the bytes only with kRead.
struct SmallFile {
  SmallFileStatus status = SmallFileStatus::kMissing;
  std::string bytes;
};

// The file at `path` (UTF-8, links followed) when it is a regular file of at most
// `largest_size` bytes; never holds more than `largest_size` + 1 bytes while reading.
SmallFile read_small_file(const std::string& path, std::size_t largest_size);

}  // namespace tx8conv

#endif  // TX8CONV_BASE_SMALL_FILE_H_
