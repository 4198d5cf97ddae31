// The conversion of a text as plainly defined, without the conversion loop's chunk index
// and shortcuts: the oracle that the tests and the fuzz targets hold convert_stream to.
//
// The text stream (carriage returns dropped, Ctrl-Z ends it) is cut into pieces of up to
// kMaxPieceLength characters that end at a line feed, every piece is scanned on its own
// copy, a commented-out piece is put in parentheses, and every line feed of the prefix, the
// pieces and the suffix is written as CR LF. A scan that fails ends the text there; the
// suffix follows whatever the status.
#ifndef TX8CONV_ENGINE_PLAIN_CONVERSION_H_
#define TX8CONV_ENGINE_PLAIN_CONVERSION_H_

#include <string>
#include <string_view>

#include "engine/convert.h"

namespace tx8conv {

struct PlainConversion {
  std::string output;
  ConvertStatus status = ConvertStatus::kOk;
  FileStats stats;
};

// Converts `input` with `options` (whose observer sees every changed piece) and `run`,
// which start_file has prepared.
PlainConversion convert_plainly(std::string_view input, const ConversionOptions& options,
                                RunState& run);

// True when the two results agree in every count and every untranslated call.
bool same_stats(const FileStats& a, const FileStats& b);

}  // namespace tx8conv

#endif  // TX8CONV_ENGINE_PLAIN_CONVERSION_H_
