/*
 * Finds the valid name nearest a mistyped one and builds the error message around it, comparing in
 * lower case but returning the choice in its own spelling.
 */
#include "Suggest.h"

#include <kestrin/Text.h>

#include <algorithm>

namespace kst::app {

namespace {

// Levenshtein distance with two rows.
size_t editDistance(const std::string& a, const std::string& b) {
  // previous[j] is the distance from the first i - 1 letters of `a` to the first j of `b`. The
  // swap after each row leaves the finished one in `previous`, which is why the result is read
  // there.
  std::vector<size_t> previous(b.size() + 1), current(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j)
    previous[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (size_t j = 1; j <= b.size(); ++j)
      current[j] = std::min(
          {previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
    std::swap(previous, current);
  }
  return previous[b.size()];
}

} // namespace

std::string closestChoice(const std::string& word, const std::vector<std::string>& choices) {
  const std::string key = toLowerAscii(word);
  if (key.empty()) return {};
  std::string best;
  // The accepted distance is a third of the word's length but at least 2: up to 2 for 6 letters, 4
  // for 12. The 1 is added because the comparison below is strict, which also lets the earlier of
  // two equal choices win.
  size_t bestDistance = std::max<size_t>(2, key.size() / 3) + 1;
  for (const std::string& choice : choices) {
    const std::string candidate = toLowerAscii(choice);
    size_t d = editDistance(key, candidate);
    // A misspelt start ("squarfied" for "Squarified Tree Map") counts as close too.
    if (key.size() >= 4 && key.size() < candidate.size())
      d = std::min(d, editDistance(key, candidate.substr(0, key.size())) + 1);
    if (d < bestDistance) {
      bestDistance = d;
      best = choice;
    }
  }
  return best;
}

std::string unknownChoiceMessage(const std::string& what, const std::string& word,
                                 const std::vector<std::string>& choices) {
  std::string message = "no " + what + " \"" + word + "\"";
  const std::string guess = closestChoice(word, choices);
  if (!guess.empty()) message += "; did you mean \"" + guess + "\"?";
  if (!choices.empty()) {
    message += " choices:";
    for (size_t i = 0; i < choices.size(); ++i)
      message += (i ? ", \"" : " \"") + choices[i] + "\"";
  }
  return message;
}

} // namespace kst::app
