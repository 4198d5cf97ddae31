/*
 * Implements the test doubles: a responder that answers missing-parameter requests from a queue of
 * scripted edits, two answers that set an abort flag, and a lookup served from a std::map.
 */
#include "engine/test_support.h"

#include <gtest/gtest.h>

namespace tx8conv {

void ScriptedResponder::request_missing_parameters(PartingParameters& parting) {
  asked.push_back(parting.parameter_set);
  seen.push_back(parting);
  // Both flags are cleared first, so each answer sets only the flag it means.
  parting.abort_all = parting.abort_file = false;
  if (answers_.empty()) {
    ADD_FAILURE() << "unexpected missing-parameter request";
    parting.abort_file = true;
    return;
  }
  answers_.front()(parting);
  answers_.pop_front();
}

ScriptedResponder::Answer abandon_file() {
  return [](PartingParameters& p) { p.abort_file = true; };
}

ScriptedResponder::Answer abandon_run() {
  return [](PartingParameters& p) { p.abort_all = true; };
}

std::optional<std::string_view> FixedSubroutines::find_replacement(std::string_view digits) {
  const auto it = map_.find(digits);
  if (it == map_.end()) return std::nullopt;
  return it->second;
}

}  // namespace tx8conv
