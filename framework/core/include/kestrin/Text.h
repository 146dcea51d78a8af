// Text helpers shared by the readers, the property parsers and the program. They work on
// ASCII only: other bytes, UTF-8 sequences included, pass through unchanged.
#pragma once

#include <string>
#include <string_view>

namespace kst {

// `s` without leading and trailing white space (space, \t, \n, \v, \f, \r).
std::string_view trim(std::string_view s);

// `s` with its ASCII letters lower-cased.
std::string toLowerAscii(std::string_view s);

} // namespace kst
