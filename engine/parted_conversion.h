// Converting one long text in parts, on several threads at once, with the result of
// converting it from start to end on one thread.
//
// The text is cut after line feeds into parts. A part depends on the text before it only
// through the run's state at its start, and through little of that: the armed angle turn,
// and the parting-off values, which only a cycle call reads. So a worker converts a part
// from what it can assume: the angle state and the values that the lines just before the
// part leave; for a value those lines do not set, the run's value when that has stayed the
// same for a while, else "unknown": a value that no text can give and that counts as
// missing, so that a cycle that needs it asks, and the worker declines.
//
// The caller's thread takes the parts in order. A part that asked nothing is written as
// the worker made it when what it assumed proves true against the run's state at its
// start: the same angle state, and each assumed value the run's own (or, where no cycle of
// the part read values, set again by the part itself). The state after it is the worker's,
// with the run's value wherever the worker's is still unknown. Any other part the caller
// converts again from the true state, answering questions as usual; so also a part for
// which the subroutine map may have changed while the worker held it. After many such
// parts in a row the caller converts the rest alone.
//
// A text that fits one part, and the rest of a text from a line longer than a part on,
// are converted on the caller's thread alone; so is every text when no worker can start
// or the subroutine lookup cannot be shared between threads.
#ifndef TX8CONV_ENGINE_PARTED_CONVERSION_H_
#define TX8CONV_ENGINE_PARTED_CONVERSION_H_

#include <cstddef>

#include "engine/convert.h"

namespace tx8conv {

// A text of up to this size is one part, converted on the caller's thread.
inline constexpr std::size_t kShortestPartedText = 256 * 1024;

// convert_stream on options.worker_threads threads besides the caller's (see above).
// options.observer must be null: it would see the parts' changes out of order.
ConvertStatus convert_in_parts(ByteSource& in, ByteSink& out, const ConversionOptions& options,
                               RunState& run, FileStats& stats);

}  // namespace tx8conv

#endif  // TX8CONV_ENGINE_PARTED_CONVERSION_H_
