// Byte strings in text formats: which strings a format can carry as they are, and base64
// for the others, so that every byte string a reader accepted can be written back exactly.
#pragma once

#include <string>
#include <string_view>

namespace kst::io {

// Well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool isUtf8(std::string_view s);
// What XML 1.0 character data can hold: UTF-8 without control characters other than tab,
// line feed and carriage return.
bool xmlCanCarry(std::string_view s);

std::string base64Encode(std::string_view bytes);
// False when `text` is not base64.
bool base64Decode(std::string_view text, std::string& bytes);

} // namespace kst::io
