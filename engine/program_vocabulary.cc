/*
 * Builds text fragments for program generators from kCommandWordTable and kRuleReaches. Each word
 * and alternative is emitted bare, with a space, with an extra digit, and before every operand
 * that read_after lists for its rule. Each letter a rule turns from, turns into or acts at is
 * emitted alone and with a value. Fixed fragments add comments, line ends, a high byte and long
 * runs of W.
 */
#include "engine/program_vocabulary.h"

#include <string_view>

#include "engine/word_table.h"

namespace tx8conv {
namespace {

// What a rule reads after its word in programs, besides nothing at all.
std::vector<std::string_view> read_after(Rule rule) {
  switch (rule) {
    case Rule::kLinearMove:
      return {" X5", " A30", " A-5", " F1"};
    case Rule::kPToS:
      return {" P12"};
    case Rule::kSpindleRange:
      return {" S800"};
    case Rule::kCycle:
      return {" A8300", " A8001", " A8120", " A"};
    case Rule::kParameterWord:
      return {"/20", "/0.1", "/"};
    case Rule::kZeroPoint:
      return {" Z100", " Z"};
    case Rule::kSubroutineCall:
      return {" A5", " A77", " A95", " A", " A 1"};
  }
  // Reached only for a Rule value that no case above names; such a rule gets no operands.
  return {};
}

}  // namespace

std::vector<std::string> program_vocabulary() {
  std::vector<std::string> words;
  for (const CommandWord& w : kCommandWordTable) {
    for (std::string_view text : {w.word, w.alternative}) {
      if (text.empty()) continue;
      const std::string word(text);
      words.push_back(word);
      words.push_back(word + " ");
      words.push_back(word + "1");  // a longer digit run: another word or none
      for (std::string_view after : read_after(w.rule))
        words.push_back(word + std::string(after) + " ");
    }
  }
  for (const RuleReach& r : kRuleReaches) {
    for (std::string_view letters : {r.turned_from, r.turned_to, r.also_at})
      for (char c : letters) {
        words.push_back(std::string(1, c) + "2 ");
        words.push_back(std::string(1, c));
      }
  }
  for (std::string_view other : {"N10 ", "X12.5 ", "Z-3 ", "M3 ", "G0 ", "(", ")", "(NOTE) ", " ",
                                 "1", "\r\n", "\r\n", "\r\n", "\r\n", "\n", "\r"})
    words.emplace_back(other);
  words.push_back("\xc4");
  for (std::size_t run : {40, 58, 70, 250, 255}) words.push_back(std::string(run, 'W'));
  return words;
}

}  // namespace tx8conv
