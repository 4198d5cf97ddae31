// Fragments of NC program text made from the word and rule tables, for the tests and fuzz
// targets that generate programs: a word or a letter that the tables gain is generated
// without a change here.
#ifndef TX8CONV_ENGINE_PROGRAM_VOCABULARY_H_
#define TX8CONV_ENGINE_PROGRAM_VOCABULARY_H_

#include <string>
#include <vector>

namespace tx8conv {

// Every word and its alternative, alone, with what its rule reads after it, and with a digit
// after it that makes it none; every letter that a rule turns, acts at or turns into, with a
// value; comments, coordinates and other words; line ends of every kind, a carriage return
// alone, a byte above 127, and runs that make lines around a block's and a piece's length.
std::vector<std::string> program_vocabulary();

}  // namespace tx8conv

#endif  // TX8CONV_ENGINE_PROGRAM_VOCABULARY_H_
