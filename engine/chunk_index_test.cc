#include "engine/chunk_index.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "engine/convert.h"
#include "engine/program_vocabulary.h"
#include "engine/scanner.h"

namespace tx8conv {
namespace {

// A chunk with its padding, which holds digits: a word test that looked past the chunk
// would see them.
struct IndexedChunk {
  IndexedChunk(std::string text, bool remove_m40_m41,
               ByteClassifier classifier = chosen_classifier())
      : bytes(std::move(text)) {
    size = bytes.size();
    bytes.append(kChunkPadding, '7');
    index_chunk(chunk(), remove_m40_m41, classifier, index);
  }
  std::string_view chunk() const { return std::string_view(bytes).substr(0, size); }
  bool marked(std::size_t line_feed) const;
  std::string bytes;
  std::size_t size;
  ChunkIndex index;
};

// Random lines of program text from the tables' vocabulary: words of every kind with and
// without what their rules act on, carriage returns in and at the ends of lines, and lines
// around a piece's length.
std::string random_text(std::mt19937& random, std::size_t size) {
  static const std::vector<std::string> tokens = program_vocabulary();
  std::string text;
  while (text.size() < size) text += tokens[random() % tokens.size()];
  text.resize(size);
  return text;
}

TEST(IndexChunkTest, EveryLineIsMarkedAsItMustBeConverted) {
  // A line left unmarked comes out as it is and sets nothing. A marked line that is not
  // marked to go in pieces is handed over whole by the text stream, and its words are the
  // scanner's.
  std::mt19937 random(3);
  for (int round = 0; round < 3000; ++round) {
    const bool remove_m40_m41 = round % 2;
    const std::string text = random_text(random, round < 200 ? round : random() % 1500);
    const IndexedChunk indexed(text, remove_m40_m41);
    const ChunkIndex& index = indexed.index;
    SCOPED_TRACE(testing::Message() << "round " << round << ", remove " << remove_m40_m41);
    // The first line may have begun in the chunk before: its caller converts it anyway.
    std::size_t begin = text.find('\n') + 1;
    for (std::size_t end = text.find('\n', begin); end != std::string::npos && begin > 0;
         begin = end + 1, end = text.find('\n', begin)) {
      const std::string line = text.substr(begin, end + 1 - begin);
      SCOPED_TRACE(testing::Message() << "line '" << line << "'");
      const bool crlf = line.size() >= 2 && line[line.size() - 2] == '\r';
      const std::string body = line.substr(0, line.size() - 1 - crlf);
      if (is_marked(index, &IndexedBlock::lines_to_convert, end)) {
        if (is_marked(index, &IndexedBlock::lines_in_pieces, end)) continue;
        ASSERT_LE(line.size(), kMaxPieceLength);
        ASSERT_EQ(body.find('\r'), std::string::npos);
        if (body.size() >= 64) continue;
        std::uint64_t words = 0;
        for (std::size_t i = 0; i < body.size(); ++i)
          if (match_word(body, i)) words |= std::uint64_t{1} << i;
        ASSERT_EQ(words_in(index, begin, body.size()), words);
        continue;
      }
      ASSERT_FALSE(is_marked(index, &IndexedBlock::lines_in_pieces, end));
      ASSERT_LE(line.size(), kMaxPieceLength);
      ASSERT_TRUE(crlf);
      ASSERT_EQ(body.find('\r'), std::string::npos);
      std::string scanned = body + "\n";
      RunState run;
      run.flags.angle_pending = true;
      const RunState before = run;
      FileStats stats;
      LineContext context{run, remove_m40_m41, nullptr, nullptr, &stats, 1};
      ASSERT_EQ(scan_line(scanned, context), ScanStatus::kHandled);
      ASSERT_EQ(scanned, body + "\n");
      ASSERT_EQ(run, before);
      ASSERT_EQ(stats.calls_unmapped + stats.calls_mapped + stats.cycles_built, 0);
    }
  }
}

bool IndexedChunk::marked(std::size_t line_feed) const {
  return is_marked(index, &IndexedBlock::lines_to_convert, line_feed);
}

// The classifiers that compare many bytes at once, each held to the portable one. A set
// that this machine or build lacks is skipped, and says so: another machine, or the test
// command's runs under an emulated processor, tests it.
class FastClassifierTest : public testing::TestWithParam<ByteClassifier> {
 protected:
  void SetUp() override {
    if (!can_classify(GetParam()))
      GTEST_SKIP() << classifier_name(GetParam())
                   << " is not tested here: this processor or build does not have it";
  }
};

INSTANTIATE_TEST_SUITE_P(Sets, FastClassifierTest,
                         testing::Values(ByteClassifier::kSse2, ByteClassifier::kAvx2,
                                         ByteClassifier::kAvx512),
                         [](const auto& info) {
                           std::string name(classifier_name(info.param));
                           std::erase(name, '-');
                           return name;
                         });

TEST_P(FastClassifierTest, GivesTheSameIndexAsThePortableOne) {
  const ByteClassifier classifier = GetParam();
  std::mt19937 random(4);
  {
    for (int round = 0; round < 500; ++round) {
      const bool remove_m40_m41 = round % 2;
      const std::string text = random_text(random, random() % 1500);
      const IndexedChunk plain(text, remove_m40_m41, ByteClassifier::kPortable);
      const IndexedChunk fast(text, remove_m40_m41, classifier);
      SCOPED_TRACE(testing::Message()
                   << "classifier " << static_cast<int>(classifier) << ", round " << round);
      ASSERT_EQ(classify_chunk(fast.chunk(), classifier),
                classify_chunk(plain.chunk(), ByteClassifier::kPortable));
      ASSERT_EQ(fast.index.blocks, plain.index.blocks);
    }
  }
}

TEST_P(FastClassifierTest, FindsTheWordsOfTheTable) {
  // Every letter with every three bytes after it that can matter, at each place of a
  // register: the fast classifiers write the word table out as comparisons.
  const std::string_view alphabet = "AGLMCP(0123456789 \n\r";
  std::vector<std::string> texts;
  for (const char letter : std::string_view("AGLM"))
    for (const char first : alphabet)
      for (const char second : alphabet)
        for (const char third : alphabet) texts.push_back({letter, first, second, third});
  const ByteClassifier classifier = GetParam();
  {
    for (const std::size_t at : {0, 13, 15, 16, 31, 32, 47, 60, 61, 62, 63, 64}) {
      std::string text(128, ' ');
      for (std::size_t i = 0; i < texts.size(); ++i) {
        text.replace(at, 4, texts[i]);
        SCOPED_TRACE(testing::Message() << "classifier " << static_cast<int>(classifier) << ", '"
                                        << texts[i] << "' at " << at);
        const IndexedChunk indexed(text, true, classifier);
        ASSERT_EQ(classify_chunk(indexed.chunk(), classifier),
                  classify_chunk(indexed.chunk(), ByteClassifier::kPortable));
      }
    }
  }
}

// The classifier this process chose, which the test command checks against the processor
// model it emulates (TX8CONV_EXPECTED_CLASSIFIER names it).
TEST(IndexChunkTest, ChoosesTheWidestClassifierOnce) {
  const ByteClassifier chosen = chosen_classifier();
  std::cout << "chosen classifier: " << classifier_name(chosen) << "\n";
  EXPECT_TRUE(can_classify(chosen));
  for (const ByteClassifier wider :
       {ByteClassifier::kAvx512, ByteClassifier::kAvx2, ByteClassifier::kSse2}) {
    if (wider == chosen) break;
    EXPECT_FALSE(can_classify(wider)) << classifier_name(wider);
  }
  if (const char* expected = std::getenv("TX8CONV_EXPECTED_CLASSIFIER")) {
    EXPECT_EQ(classifier_name(chosen), expected);
  }
}

TEST(IndexChunkTest, LinesThatTheRulesLeaveAlone) {
  struct Case {
    std::string_view line;
    bool remove_m40_m41;
    bool marked;
  };
  const Case cases[] = {
      {"N10 X20 Z-5 (G10 M400 A30)", true, false},
      {"N10 G1 X20 Z-5 F0.1", true, false},
      {"N10 G01 X20 D5", true, false},
      {"(C A) G1 X20", true, false},  // the rule looks only at what follows the word
      {"N10 G1 X20 C5", true, true},
      {"N10 G1 X20 A30", true, true},
      {"N10 G1 X20 (NUT)", true, true},  // a comment is looked into by the scan
      {"A-30", true, false},
      {"N10 G92 S100", true, false},
      {"N10 G92 P100", true, true},
      {"N10 M40 G1 X5", false, false},
      {"N10 M40 G1 X5", true, true},
      {"N10 M41 G92 P1", false, true},
      {"N10 L1/50", true, true},
      {"N10 G59 Z5", true, true},
      {"N10 G71 A5", true, true},
      {"N10 G22 A8300", true, true},
      {std::string_view("N10 X1\r X2"), true, true},  // the text stream drops the inner one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "'" << c.line << "', remove " << c.remove_m40_m41);
    // Behind a first line, on a 64-byte boundary and across one.
    for (const std::size_t lead : {std::size_t{0}, std::size_t{40}, std::size_t{60}}) {
      const std::string first(lead, 'X');
      const IndexedChunk with_crlf(first + "\n" + std::string(c.line) + "\r\n", c.remove_m40_m41);
      EXPECT_EQ(with_crlf.marked(with_crlf.size - 1), c.marked) << "lead " << lead;
      // A line feed alone always gets its carriage return from the conversion.
      const IndexedChunk with_lf(first + "\n" + std::string(c.line) + "\n", c.remove_m40_m41);
      EXPECT_TRUE(with_lf.marked(with_lf.size - 1)) << "lead " << lead;
    }
  }
}

TEST(IndexChunkTest, LinesLongerThanAPieceAreMarked) {
  for (const std::size_t length : {kMaxPieceLength - 2, kMaxPieceLength - 1, kMaxPieceLength}) {
    const IndexedChunk indexed("\n" + std::string(length, 'X') + "\r\n", true);
    EXPECT_EQ(indexed.marked(indexed.size - 1), length + 2 > kMaxPieceLength) << length;
  }
}

TEST(IndexChunkTest, LineFeedPositions) {
  std::mt19937 random(5);
  for (int round = 0; round < 300; ++round) {
    const std::string text = random_text(random, random() % 700);
    const IndexedChunk indexed(text, true);
    for (std::size_t pos = 0; pos <= text.size(); ++pos) {
      SCOPED_TRACE(testing::Message() << "round " << round << ", at " << pos);
      const std::size_t before = pos == 0 ? std::string::npos : text.rfind('\n', pos - 1);
      ASSERT_EQ(line_start(indexed.index, pos), before == std::string::npos ? 0 : before + 1);
      const std::size_t after = text.find('\n', pos);
      ASSERT_EQ(next_line_start(indexed.index, pos),
                after == std::string::npos ? text.size() : after + 1);
      ASSERT_EQ(line_feeds_before(indexed.index, pos),
                static_cast<std::size_t>(std::count(text.begin(), text.begin() + pos, '\n')));
    }
  }
}

}  // namespace
}  // namespace tx8conv
