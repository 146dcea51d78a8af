// Numbers in files and options, read the same whatever the user's locale: a point is the
// decimal separator and nothing else is.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace kst::app {

// The number that starts `text` after any blanks; the count of characters it took (blanks
// included), 0 when `text` starts with no number.
size_t readLeadingNumber(std::string_view text, double& value);

// The whole of `text` as one number; false for anything else.
bool readNumber(std::string_view text, double& value);

// Every number of a list separated by blanks, commas or backslash-newlines, up to the first
// thing that is not one.
std::vector<double> readNumbers(std::string_view text);

} // namespace kst::app
