// "Did you mean": the valid choice nearest a misspelt name.
#pragma once

#include <string>
#include <vector>

namespace kst::app {

// The choice nearest `word` (edit distance, ignoring case), when it is near enough to be a
// likely misspelling; empty otherwise.
std::string closestChoice(const std::string& word, const std::vector<std::string>& choices);

// `no WHAT "word"; did you mean "X"? choices: "A", "B", ...` (the guess left out when none is
// near).
std::string unknownChoiceMessage(const std::string& what, const std::string& word,
                                 const std::vector<std::string>& choices);

} // namespace kst::app
