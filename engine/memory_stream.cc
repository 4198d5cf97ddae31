/*
 * Reads are cut to the step and can fail at the end; writes past the limit are refused.
 */
#include "engine/memory_stream.h"

#include <algorithm>

namespace tx8conv {

long MemorySource::read(char* buffer, std::size_t size) {
  const std::size_t count = std::min({size, step_, text_.size()});
  if (count == 0 && fail_at_end_) return -1;
  text_.copy(buffer, count);
  text_.remove_prefix(count);
  return static_cast<long>(count);
}

bool MemorySink::write(std::string_view bytes) {
  // Subtracting avoids overflow with the npos limit.
  if (bytes.size() > limit_ - text.size()) return false;
  text.append(bytes);
  return true;
}

}  // namespace tx8conv
