// The view's trace lines: one line on standard output, flushed at once, so that the lines
// of a rebuild interleave correctly with anything else the process prints.
#pragma once

#include <iostream>
#include <string_view>

namespace kst {

inline void traceLine(std::string_view line) {
  std::cout << line << std::endl;
}

// The closing line of a traced operation: its signature directly followed by "[END]".
inline void traceEnd(std::string_view signature) {
  std::cout << signature << "[END]" << std::endl;
}

} // namespace kst
