/*
 * Checks the text dialog for missing parting-off values against string streams: which questions it
 * asks and in what order, which answers are accepted, kept or rejected, how "abbruch" and the end
 * of the input set the abort flags, how long an answer may be, and the echo. Each case feeds a
 * whole script of answer lines to one call. It then checks the record, the flags and the fragments
 * of the written text in order.
 */
#include "cli/missing_values_prompt.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <sstream>

namespace tx8conv {
namespace {

// A cut-off request whose record lacks only the zero point.
PartingParameters cut_off_without_zero_point() {
  // Five values of the cut-off set are present. The zero point keeps its default, which the cases
  // expect as -1 after an abort, so it is the one value that an empty answer cannot pass.
  PartingParameters p;
  p.material_diameter = 40;
  p.part_length = 12.5;
  p.parting_tool_width = 3;
  p.parting_speed = 1500;
  p.parting_feed = 0.08;
  p.input_path = "/nc/PART.CNC";
  p.parameter_set = ParameterSet::kCutOff;
  return p;
}

// The texts in `expected` must appear in `text` in this order.
void expect_in_order(const std::string& text, const std::vector<std::string>& expected) {
  // Each search starts after the end of the previous match, so a text expected twice must appear
  // twice; an empty list always passes.
  std::size_t from = 0;
  for (const std::string& part : expected) {
    const std::size_t at = text.find(part, from);
    ASSERT_NE(at, std::string::npos)
        << "missing '" << part << "' after position " << from << " in:\n"
        << text;
    from = at + part.size();
  }
}

TEST(AskYesNoQuestionTest, OnlyJOrJaInAnyCaseIsYes) {
  // No trimming is done, so " j" is No. "" is No because the end of the input comes before any
  // byte. "jA\r\n" is Yes because the carriage return belongs to the line end. Without echo the
  // output is the question alone.
  const std::pair<std::string, bool> cases[] = {
      {"j\n", true},    {"J\n", true},    {"ja\n", true},  {"JA\n", true},
      {"jA\r\n", true}, {"\n", false},    {"n\n", false},  {"nein\n", false},
      {"yes\n", false}, {"jaa\n", false}, {" j\n", false}, {"", false},
  };
  for (const auto& [input, yes] : cases) {
    SCOPED_TRACE("'" + input + "'");
    std::istringstream in(input);
    std::ostringstream out;
    EXPECT_EQ(ask_yes_no_question("Weiter?", in, out, false), yes);
    EXPECT_EQ(out.str(), "Weiter? [j/N] ");
  }
}

TEST(PromptMissingValuesTest, AsksEveryValueOfTheSetInTheDialogsOrder) {
  struct Case {
    std::string name;
    ParameterSet set;
    std::string input;
    std::vector<std::string> questions;
  };
  // In the cut-off case five empty lines keep the present values and "100" fills the zero point.
  // In the part geometry set all three values are missing, so each needs a number.
  const Case cases[] = {
      {"cut-off",
       ParameterSet::kCutOff,
       "\n\n\n\n\n100\n",
       {"Es fehlen Werte zur Konvertierung der Datei /nc/PART.CNC\n",
        "Materialdurchmesser [40]: ", "Vorschub zum Abstechen [0.08]: ", "Teilelänge [12.5]: ",
        "Drehzahl zum Abstechen [1500]: ", "Abstechstahlbreite [3]: ", "Nullpunktwert: "}},
      {"part geometry",
       ParameterSet::kPartGeometry,
       "30\n20\n0.5\n",
       {"Teiledurchmesser zum Abstechen: ", "Rohrinnendurchmesser: ",
        "Fase am abgestochenen Teil: "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PartingParameters p = cut_off_without_zero_point();
    p.parameter_set = c.set;
    std::istringstream in(c.input);
    std::ostringstream out;
    prompt_missing_values(p, in, out, false);
    expect_in_order(out.str(), c.questions);
    EXPECT_FALSE(p.abort_all);
    EXPECT_FALSE(p.abort_file);
    // An answer left unread would show that a question was skipped.
    EXPECT_EQ(in.peek(), EOF) << "every answer is used";
  }
}

TEST(PromptMissingValuesTest, StoresTheAnswersOrAbortsAsTheDialogDoes) {
  struct Case {
    std::string name;
    std::string input;
    PartingParameters before;
    // The values of the set after the request, or nothing changed when aborted.
    double material_diameter, parting_speed, zero_point;
    bool abort_all, abort_file;
    std::vector<std::string> output;  // in this order
  };
  PartingParameters long_values = cut_off_without_zero_point();
  long_values.material_diameter = 12.3456789;
  long_values.parting_speed = 1000000;
  PartingParameters stale_flags = cut_off_without_zero_point();
  stale_flags.abort_all = stale_flags.abort_file = true;
  const PartingParameters plain = cut_off_without_zero_point();

  // In "an invalid answer is asked again" the sixth, empty line is for the missing zero point and
  // is rejected, as are " 100" (leading blank) and "1e2" (exponent); that gives three messages
  // before "100" is taken. In "abbruch and ja end the run" the "99" typed for the diameter is
  // dropped, because values reach the record only once every field was accepted. In "the end of
  // the input abandons the file" both the third question and the Yes-or-No question meet the end
  // of input.
  const Case cases[] = {
      {"empty answers keep present values",
       "\n\n\n\n\n-20.5\n",
       plain,
       40,
       1500,
       -20.5,
       false,
       false,
       {}},
      {"typed values replace present ones",
       "41\n\n\n1600\n\n0\n",
       plain,
       41,
       1600,
       0,
       false,
       false,
       {}},
      {"an invalid answer is asked again",
       "\n\n\n\n\n\n 100\n1e2\n100\n",
       plain,
       40,
       1500,
       100,
       false,
       false,
       {"Nullpunktwert: ", "Nullpunktwert ist ungültig.\nBitte nochmal eingeben.\n",
        "Nullpunktwert: ", "Nullpunktwert ist ungültig.\nBitte nochmal eingeben.\n",
        "Nullpunktwert: ", "Nullpunktwert ist ungültig.\nBitte nochmal eingeben.\n",
        "Nullpunktwert: "}},
      {"an empty answer keeps a value shown rounded or with an exponent",
       "\n\n\n\n\n5\n",
       long_values,
       12.3456789,
       1000000,
       5,
       false,
       false,
       {"Materialdurchmesser [12.3457]: ", "Drehzahl zum Abstechen [1e+06]: ",
        "Abstechstahlbreite [3]: ", "Nullpunktwert: "}},
      {"stale abort flags are cleared",
       "\n\n\n\n\n1\n",
       stale_flags,
       40,
       1500,
       1,
       false,
       false,
       {}},
      {"answers with CR LF line ends",
       "\r\n\r\n\r\n\r\n\r\n7\r\n",
       plain,
       40,
       1500,
       7,
       false,
       false,
       {}},
      {"abbruch and ja end the run",
       "99\nABBRUCH\nJa\n",
       plain,
       40,
       1500,
       -1,
       true,
       false,
       {"Vorschub zum Abstechen [0.08]: ",
        "Soll die gesamte Konvertierung abgebrochen werden [j/N] "}},
      {"abbruch and no abandons the file",
       "abbruch\nn\n",
       plain,
       40,
       1500,
       -1,
       false,
       true,
       {"Soll die gesamte Konvertierung abgebrochen werden [j/N] "}},
      {"the end of the input abandons the file",
       "\n\n",
       plain,
       40,
       1500,
       -1,
       false,
       true,
       {"Teilelänge [12.5]: ", "Soll die gesamte Konvertierung abgebrochen werden [j/N] "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PartingParameters p = c.before;
    std::istringstream in(c.input);
    std::ostringstream out;
    prompt_missing_values(p, in, out, false);
    EXPECT_EQ(p.abort_all, c.abort_all);
    EXPECT_EQ(p.abort_file, c.abort_file);
    EXPECT_DOUBLE_EQ(p.material_diameter, c.material_diameter);
    EXPECT_DOUBLE_EQ(p.parting_speed, c.parting_speed);
    EXPECT_DOUBLE_EQ(p.zero_point, c.zero_point);
    // part_diameter belongs to the part geometry set, so it must stay missing in every cut-off
    // case.
    EXPECT_EQ(p.part_diameter, kMissing) << "the other set is neither asked nor changed";
    expect_in_order(out.str(), c.output);
  }
}

// Enter keeps the value as the record holds it, not as the question shows it: a rounded
// form would change the built block, an exponent form would be rejected.
TEST(PromptMissingValuesTest, AnEmptyAnswerKeepsAPresentValueToTheLastBit) {
  const struct {
    double value;
    std::string shown;
  } cases[] = {
      {40.1234567, "40.1235"}, {1000000, "1e+06"},         {0.1 + 0.2, "0.3"},
      {0.00001, "1e-05"},      {123456789, "1.23457e+08"}, {0, "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    PartingParameters p = cut_off_without_zero_point();
    p.material_diameter = c.value;
    p.parting_speed = c.value;
    std::istringstream in("\n\n\n\n\n7\n");
    std::ostringstream out;
    prompt_missing_values(p, in, out, false);
    expect_in_order(out.str(), {"Materialdurchmesser [" + c.shown + "]: ",
                                "Drehzahl zum Abstechen [" + c.shown + "]: ", "Nullpunktwert: "});
    // No empty answer for a present value may be rejected, whatever form the brackets show it in.
    EXPECT_EQ(out.str().find("ungültig"), std::string::npos) << out.str();
    // Bit patterns are compared because EXPECT_DOUBLE_EQ allows a few units of difference in the
    // last place. 0.1 + 0.2 shows as "0.3" but is not the double 0.3, so re-entering the shown
    // text would fail here.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(p.material_diameter),
              std::bit_cast<std::uint64_t>(c.value));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(p.parting_speed), std::bit_cast<std::uint64_t>(c.value));
    EXPECT_EQ(p.zero_point, 7);
    EXPECT_FALSE(p.abort_all || p.abort_file);
  }
}

// An answer holds at most 259 characters, as the dialog's field does. A longer line is
// rejected and asked again; what the prompt kept of it shows in its echo, so that a line of
// megabytes is seen to cost no more than the bound.
TEST(PromptMissingValuesTest, AnAnswerLongerThanTheDialogsFieldIsAskedAgain) {
  // A number of `size` characters: 0.5 and zeros.
  const auto number_of = [](std::size_t size) { return "0.5" + std::string(size - 3, '0'); };
  struct Case {
    std::string name;
    std::string input;  // the answer for the zero point, the only value missing
    double zero_point;  // -1: the file is abandoned
    bool too_long;      // the long answer was rejected
  };
  // number_of(259) is "0.5" and 256 zeros. The reader keeps up to 260 bytes, so 259 digits and a
  // carriage return still fit, and the CR is stripped afterwards. 260 digits exceed the bound when
  // the line ends. With CR LF after 260 digits, the CR arrives as the 261st byte and the rest of
  // the line is skipped. In the last case the skip reaches the end of input, so the repeated
  // question and the Yes-or-No question both read nothing and the file is abandoned.
  const Case cases[] = {
      {"259 characters", number_of(259) + "\n", 0.5, false},
      {"259 characters and CR LF", number_of(259) + "\r\n", 0.5, false},
      {"260 characters", number_of(260) + "\n7\n", 7, true},
      {"260 characters and CR LF", number_of(260) + "\r\n7\n", 7, true},
      {"ten megabytes, then a valid answer", number_of(10'000'000) + "\n7\n", 7, true},
      {"ten megabytes up to the end of the input", number_of(10'000'000), -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PartingParameters p = cut_off_without_zero_point();
    std::istringstream in("\n\n\n\n\n" + c.input);  // the present values are kept
    std::ostringstream out;
    prompt_missing_values(p, in, out, true);
    EXPECT_DOUBLE_EQ(p.zero_point, c.zero_point);
    EXPECT_EQ(p.abort_file, c.zero_point < 0);
    EXPECT_EQ(out.str().find(kAnswerTooLongMessage) != std::string::npos, c.too_long) << out.str();
    // With echo on, a rejected line shows only its kept bytes followed by "...", so the
    // ten-megabyte lines leave little output.
    EXPECT_LT(out.str().size(), 2000u) << "only the bound of a long line is kept and echoed";
  }

  // 300 letters j are cut to the bound and then do not equal "j", so the long line reads as No.
  std::istringstream in(std::string(300, 'j') + "\n");
  std::ostringstream out;
  EXPECT_FALSE(ask_yes_no_question("Weiter?", in, out, false)) << "a long answer is no Yes";
}

TEST(PromptMissingValuesTest, EchoesAnswersThatNoTerminalShows) {
  PartingParameters p = cut_off_without_zero_point();
  std::istringstream in("\n\n\n\n\n100\n");
  std::ostringstream out;
  prompt_missing_values(p, in, out, true);
  // With echo on, an empty answer shows as its question followed by a line feed, and a typed
  // answer shows as its text.
  expect_in_order(out.str(), {"Abstechstahlbreite [3]: \n", "Nullpunktwert: 100\n"});
}

}  // namespace
}  // namespace tx8conv
