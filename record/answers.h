// Answers from an earlier run's record: the cycle values that it shows as given by the user
// (typed, or themselves taken from a record before it), for the same input file with the
// same content and the same cycle line. Anything else is asked as usual.
#ifndef TX8CONV_RECORD_ANSWERS_H_
#define TX8CONV_RECORD_ANSWERS_H_

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/run_state.h"

namespace tx8conv {

// A value of a cycle as the user gave it: the word that sets it (L1, ..., G59) and the value.
struct GivenValue {
  std::string word;
  double value = 0;
};

class AnswerBook {
 public:
  // The answers of the JSON record `text`; nullopt with `error` (German) when it is no
  // record of this program or cannot be read.
  static std::optional<AnswerBook> parse(std::string_view text, std::string& error);

  // The values given for the cycle on `line` of the input named `name` whose content has
  // the digest `sha256`; null when there are none.
  const std::vector<GivenValue>* find(std::string_view name, std::string_view sha256,
                                      long line) const;

  // Fills the values of the set that `parting` asks for from `given` and marks them as taken
  // from the record. Returns false, changing nothing, when a value would stay missing.
  static bool fill(const std::vector<GivenValue>& given, PartingParameters& parting);

  bool empty() const { return cycles_.empty(); }

 private:
  std::map<std::tuple<std::string, std::string, long>, std::vector<GivenValue>, std::less<>>
      cycles_;
};

// Reads the record at `path` as AnswerBook::parse does; a file that cannot be read gives an
// error too.
std::optional<AnswerBook> load_answers(const std::string& path, std::string& error);

}  // namespace tx8conv

#endif  // TX8CONV_RECORD_ANSWERS_H_
