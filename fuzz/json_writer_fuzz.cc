// Writes arbitrary bytes as a key, a value and array elements with the record's JSON
// writer and with RapidJSON's own, which must give the same bytes; and the first eight as a
// number, which must read back as exactly the number written.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "record/json_writer_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tx8conv::json_writer_check;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string ours =
      written<tx8conv::JsonWriter>(text, [](auto& writer, auto t) { writer.Text(t); });
  if (ours != written_by_rapidjson(text)) {
    std::fprintf(stderr, "invariant broken: the writer's bytes differ from RapidJSON's\n");
    std::abort();
  }
  double number;
  if (size >= sizeof number) {
    std::memcpy(&number, data, sizeof number);
    if (std::isfinite(number) && !reads_back(real_written(number), number)) {
      std::fprintf(stderr, "invariant broken: %s does not read back as the number written\n",
                   real_written(number).c_str());
      std::abort();
    }
  }
  return 0;
}
