// Helpers shared by the engine's tests.
#ifndef TX8CONV_ENGINE_TEST_SUPPORT_H_
#define TX8CONV_ENGINE_TEST_SUPPORT_H_

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/run_state.h"
#include "engine/scanner.h"
#include "engine/temp_folder.h"

namespace tx8conv {

// Answers missing-parameter requests from a script: each answer edits the record (fills
// values or sets an abort flag). Records the asked sets; fails the test when unscripted.
class ScriptedResponder : public MissingParameterRequest {
 public:
  using Answer = std::function<void(PartingParameters&)>;

  void add(Answer answer) { answers_.push_back(std::move(answer)); }
  void request_missing_parameters(PartingParameters& parting) override;

  std::vector<ParameterSet> asked;
  std::vector<PartingParameters> seen;  // the record as each request found it

 private:
  std::deque<Answer> answers_;
};

// Answers that the tests use often.
ScriptedResponder::Answer abandon_file();
ScriptedResponder::Answer abandon_run();

// A subroutine map held in memory.
class FixedSubroutines : public SubroutineLookup {
 public:
  using Entries = std::map<std::string, std::string, std::less<>>;
  explicit FixedSubroutines(Entries map) : map_(std::move(map)) {}
  FixedSubroutines(std::initializer_list<Entries::value_type> entries) : map_(entries) {}
  std::optional<std::string_view> find_replacement(std::string_view digits) override;

 private:
  std::map<std::string, std::string, std::less<>> map_;
};

}  // namespace tx8conv

#endif  // TX8CONV_ENGINE_TEST_SUPPORT_H_
