// The framework's bitmap folder (textures, icons), ending with a path separator.
//
// Found relative to the core library itself: <prefix>/share/kestrin/bitmaps/ next to
// <prefix>/lib, in the build tree as after installation; never the current directory.
#pragma once

#include <string>

namespace kst {

extern const std::string KestrinBitmapDir;

// The folder that holds the core library (ends with a separator).
std::string kestrinLibraryDir();

} // namespace kst
