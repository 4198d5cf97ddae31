// Conversions in memory: a source that hands out a text and a sink that collects bytes,
// for benchmarks, fuzzing and tests. Both can misbehave on purpose, to show how the
// conversion handles short reads, read errors and failed writes.
#ifndef TX8CONV_ENGINE_MEMORY_STREAM_H_
#define TX8CONV_ENGINE_MEMORY_STREAM_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/byte_stream.h"

namespace tx8conv {

// Hands out `text` in reads of at most `step` bytes; then reports the end, or an error
// when `fail_at_end` is set.
class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string_view text, std::size_t step = std::string_view::npos,
                        bool fail_at_end = false)
      : text_(text), step_(step), fail_at_end_(fail_at_end) {}
  long read(char* buffer, std::size_t size) override;

 private:
  std::string_view text_;
  std::size_t step_;
  bool fail_at_end_;
};

// Collects what is written in `text`; a write that would make it longer than `limit`
// fails and adds nothing.
class MemorySink : public ByteSink {
 public:
  explicit MemorySink(std::size_t limit = std::string::npos) : limit_(limit) {}
  bool write(std::string_view bytes) override;

  std::string text;

 private:
  std::size_t limit_;
};

}  // namespace tx8conv

#endif  // TX8CONV_ENGINE_MEMORY_STREAM_H_
