// The two ends of a conversion's byte stream, and the longest piece of a line that the
// conversion handles at once. A source hands out bytes until it reports the end or an
// error; a sink takes bytes whole or reports that it could not. Neither knows anything of
// the conversion itself, so files, memory and tests can all play either end.
#ifndef TX8CONV_ENGINE_BYTE_STREAM_H_
#define TX8CONV_ENGINE_BYTE_STREAM_H_

#include <cstddef>
#include <string_view>

namespace tx8conv {

// The longest line that is handed to the scanner at once.
inline constexpr std::size_t kMaxPieceLength = 259;

// Where the text of a conversion comes from.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to `size` bytes into `buffer`. Returns the count, 0 at the end, -1 on error.
  virtual long read(char* buffer, std::size_t size) = 0;
};

// Where the converted bytes go.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Writes all of `bytes`. Returns false when they could not all be written.
  virtual bool write(std::string_view bytes) = 0;
};

}  // namespace tx8conv

#endif  // TX8CONV_ENGINE_BYTE_STREAM_H_
