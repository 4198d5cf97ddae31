// The words of a TX8 program that the conversion acts on, and what each word's rule acts on
// in its line: the two tables that everything else is made from.
//
// The scanner matches words by kCommandWordTable and runs the rule that its `rule` column
// names. The chunk index marks the lines that a rule may change by kRuleReaches, from which
// every byte classifier is generated at compile time: a rule that acts wherever its word
// stands marks its line; a rule that acts only at certain letters after its word (up to the
// line's end, passing over comments) marks its line only where one of those letters follows
// it. A rule that turns letters into others does so by the table's `turned_from` and
// `turned_to`, so a letter added there is turned, looked for and tested without a further
// change.
#ifndef TX8CONV_ENGINE_WORD_TABLE_H_
#define TX8CONV_ENGINE_WORD_TABLE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace tx8conv {

// The integer codes of the recognised words.
enum class CommandCode {
  kG1 = 1,
  kG9 = 9,
  kG22 = 22,
  kG71 = 71,
  kG72 = 72,
  kG73 = 73,
  kG92 = 92,
  kL1 = 101,
  kL2,
  kL3,
  kL4,
  kL5,
  kL6,
  kL7,
  kL8,
  kL9,
  kL10,
  kL11,
  kL12,
  kG59 = 114,
  kM40 = 115,
  kM41 = 116,
  kA = 117,
};

// The rewrite rules; each word runs one.
enum class Rule : std::uint8_t {
  kLinearMove,      // G1, G9, A: C becomes D, angles after an angle-only block turned
  kPToS,            // G92: P becomes S
  kSpindleRange,    // M40, M41: removed when the run says so
  kCycle,           // G22: the cut-off or part-geometry cycle block
  kParameterWord,   // L1 to L12: captured, the line put in parentheses
  kZeroPoint,       // G59: captured
  kSubroutineCall,  // G71, G72, G73: the subroutine numbers mapped
};

struct CommandWord {
  CommandCode code;
  std::string_view word;
  std::string_view alternative;  // empty: none
  Rule rule;
};

// The recognised words in the order in which they are tried.
inline constexpr std::array<CommandWord, 23> kCommandWordTable = {{
    {CommandCode::kG1, "G1", "G01", Rule::kLinearMove},
    {CommandCode::kG9, "G9", "G09", Rule::kLinearMove},
    {CommandCode::kG92, "G92", "", Rule::kPToS},
    {CommandCode::kG22, "G22", "", Rule::kCycle},
    {CommandCode::kG71, "G71", "", Rule::kSubroutineCall},
    {CommandCode::kG72, "G72", "", Rule::kSubroutineCall},
    {CommandCode::kG73, "G73", "", Rule::kSubroutineCall},
    {CommandCode::kL1, "L1", "L01", Rule::kParameterWord},
    {CommandCode::kL2, "L2", "L02", Rule::kParameterWord},
    {CommandCode::kL3, "L3", "L03", Rule::kParameterWord},
    {CommandCode::kL4, "L4", "L04", Rule::kParameterWord},
    {CommandCode::kL5, "L5", "L05", Rule::kParameterWord},
    {CommandCode::kL6, "L6", "L06", Rule::kParameterWord},
    {CommandCode::kL7, "L7", "L07", Rule::kParameterWord},
    {CommandCode::kL8, "L8", "L08", Rule::kParameterWord},
    {CommandCode::kL9, "L9", "L09", Rule::kParameterWord},
    {CommandCode::kL10, "L10", "", Rule::kParameterWord},
    {CommandCode::kL11, "L11", "", Rule::kParameterWord},
    {CommandCode::kL12, "L12", "", Rule::kParameterWord},
    {CommandCode::kG59, "G59", "", Rule::kZeroPoint},
    {CommandCode::kM40, "M40", "", Rule::kSpindleRange},
    {CommandCode::kM41, "M41", "", Rule::kSpindleRange},
    {CommandCode::kA, "A", "", Rule::kLinearMove},
}};

// The rule of each word by its code.
inline constexpr auto kRuleOfCode = [] {
  std::array<Rule, static_cast<std::size_t>(CommandCode::kA) + 1> rules{};
  for (const CommandWord& w : kCommandWordTable) rules[static_cast<std::size_t>(w.code)] = w.rule;
  return rules;
}();
constexpr Rule rule_of(CommandCode code) { return kRuleOfCode[static_cast<std::size_t>(code)]; }

// Where in its line a rule may act, which decides the lines that the chunk index marks.
enum class Reach : std::uint8_t {
  kAlways,        // changes the line or the run's state wherever its word stands
  kWhenRemoving,  // acts only when the run removes the spindle range words, else is passed over
  kToLineEnd,     // acts only at its letters after its word, up to the line's end, and walks
                  // past every parenthesised comment; nothing after its word is a word
};

struct RuleReach {
  Rule rule;
  Reach reach;
  // kToLineEnd: each letter of `turned_from` becomes the letter at the same place of
  // `turned_to`; the rule also acts at the letters of `also_at`, which it leaves as they are.
  std::string_view turned_from = {};
  std::string_view turned_to = {};
  std::string_view also_at = {};
};

// What each rule acts on, in the order of Rule.
inline constexpr std::array<RuleReach, 7> kRuleReaches = {{
    {Rule::kLinearMove, Reach::kToLineEnd, "C", "D", "A"},
    {Rule::kPToS, Reach::kToLineEnd, "P", "S", ""},
    {Rule::kSpindleRange, Reach::kWhenRemoving},
    {Rule::kCycle, Reach::kAlways},
    {Rule::kParameterWord, Reach::kAlways},
    {Rule::kZeroPoint, Reach::kAlways},
    {Rule::kSubroutineCall, Reach::kAlways},
}};

// The comment that a kToLineEnd rule walks past begins here.
inline constexpr char kCommentOpen = '(';

constexpr const RuleReach& reach_of(Rule rule) {
  return kRuleReaches[static_cast<std::size_t>(rule)];
}

// The number of rules that act to the line's end, and the place of `rule` among them.
inline constexpr std::size_t kLineEndRules = [] {
  std::size_t count = 0;
  for (const RuleReach& r : kRuleReaches) count += r.reach == Reach::kToLineEnd;
  return count;
}();
constexpr std::size_t line_end_place(Rule rule) {
  std::size_t place = 0;
  for (const RuleReach& r : kRuleReaches) {
    if (r.rule == rule) return place;
    place += r.reach == Reach::kToLineEnd;
  }
  return place;
}

// The rule at `place` among those that act to the line's end.
constexpr Rule line_end_rule(std::size_t place) {
  for (const RuleReach& r : kRuleReaches) {
    if (r.reach != Reach::kToLineEnd) continue;
    if (place == 0) return r.rule;
    --place;
  }
  return Rule::kLinearMove;  // never asked for: there are kLineEndRules places
}

// The letters at which the kToLineEnd rule `rule` stops: the comment's opening, the letters
// it turns and those it also acts at.
template <Rule kRule>
inline constexpr auto kStopsOf = [] {
  std::array<char, 1 + reach_of(kRule).turned_from.size() + reach_of(kRule).also_at.size()> stops{};
  stops[0] = kCommentOpen;
  std::size_t n = 1;
  for (char c : reach_of(kRule).turned_from) stops[n++] = c;
  for (char c : reach_of(kRule).also_at) stops[n++] = c;
  return stops;
}();

namespace word_table_detail {

// The letters that begin a word, each once, in the order of the table; `letters` holds room
// for all of them.
template <std::size_t kRoom>
constexpr std::size_t collect_word_letters(std::array<char, kRoom>& letters) {
  std::size_t count = 0;
  for (const CommandWord& w : kCommandWordTable) {
    bool known = false;
    for (std::size_t i = 0; i < count; ++i) known = known || letters[i] == w.word[0];
    if (!known) letters[count++] = w.word[0];
  }
  return count;
}

inline constexpr std::size_t kWordLetterCount = [] {
  std::array<char, kCommandWordTable.size()> letters{};
  return collect_word_letters(letters);
}();

}  // namespace word_table_detail

// The letters that begin a word, each once, in the order of the table.
inline constexpr auto kWordLetters = [] {
  std::array<char, kCommandWordTable.size()> all{};
  word_table_detail::collect_word_letters(all);
  std::array<char, word_table_detail::kWordLetterCount> letters{};
  for (std::size_t i = 0; i < letters.size(); ++i) letters[i] = all[i];
  return letters;
}();

namespace word_table_detail {

constexpr bool contains(std::string_view text, char c) { return text.find(c) != text.npos; }

// Everything the scanner, the rules and the classifiers rely on.
constexpr bool tables_sound() {
  for (std::size_t i = 0; i < kRuleReaches.size(); ++i) {
    const RuleReach& r = kRuleReaches[i];
    if (static_cast<std::size_t>(r.rule) != i) return false;  // in the order of Rule
    if (r.turned_from.size() != r.turned_to.size()) return false;
    if (r.reach != Reach::kToLineEnd && !(r.turned_from.empty() && r.also_at.empty())) return false;
    for (std::size_t k = 0; k < r.turned_from.size(); ++k) {
      // A turned letter is never looked at again: the walk goes on after it, and no rule
      // turns a letter back. So a line with a turned letter has changed.
      if (r.turned_from[k] == r.turned_to[k] || contains(r.turned_from, r.turned_to[k]) ||
          contains(r.also_at, r.turned_to[k]))
        return false;
    }
    for (char c : r.turned_from)
      if (contains(r.also_at, c)) return false;
    // The line's end and the comment are no letters of a rule.
    for (std::string_view letters : {r.turned_from, r.also_at})
      for (char c : letters)
        if (c == '\n' || c == '\r' || c == kCommentOpen || c == ')') return false;
  }
  for (const CommandWord& w : kCommandWordTable) {
    // A word is a letter and up to two digits; its alternative has the same letter.
    for (std::string_view text : {w.word, w.alternative}) {
      if (text.empty()) continue;
      if (text.size() > 3 || text[0] < 'A' || text[0] > 'Z' || text[0] != w.word[0]) return false;
      for (char c : text.substr(1))
        if (c < '0' || c > '9') return false;
    }
  }
  return true;
}

}  // namespace word_table_detail

static_assert(word_table_detail::tables_sound());

}  // namespace tx8conv

#endif  // TX8CONV_ENGINE_WORD_TABLE_H_
