// Hostile input files, generated: empty, one element, deep, wide, huge labels, odd property
// names, degenerate measures. Sizes are small enough for the test suite and large enough to
// show a cost that grows faster than the file, or a recursion as deep as the input.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace kst::hostile {

struct Input {
  std::string name;     // test name
  std::string fileName; // its extension picks the reader
  std::string bytes;
  // The node count that `info` must report, or -1 when the reader may refuse the file.
  long nodes = -1;
};

// Test names show the case's name, not its bytes.
inline void PrintTo(const Input& input, std::ostream* out) {
  *out << input.name;
}

std::vector<Input> emptyAndTinyInputs();
std::vector<Input> deepInputs();
std::vector<Input> wideInputs();
std::vector<Input> oddNameInputs();
// Trees whose "weight" column is all 0, negative, NaN, infinite, or missing values.
std::vector<Input> degenerateMeasureInputs();

} // namespace kst::hostile
