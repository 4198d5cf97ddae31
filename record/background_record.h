// A record writer that writes on a thread of its own, so that turning each file into its
// text costs the run no time while a processor is free.
#ifndef TX8CONV_RECORD_BACKGROUND_RECORD_H_
#define TX8CONV_RECORD_BACKGROUND_RECORD_H_

#include <memory>

#include "record/run_record.h"

namespace tx8conv {

// Passes everything to `inner`: begin and finish at once, the files in their order on a
// thread of its own, with at most a few dozen files waiting.
std::unique_ptr<RecordWriter> in_background(std::unique_ptr<RecordWriter> inner);

}  // namespace tx8conv

#endif  // TX8CONV_RECORD_BACKGROUND_RECORD_H_
