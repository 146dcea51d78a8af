// The framework's bitmap folder (textures, icons), ending with a path separator.
//
// Found relative to the core library itself: <prefix>/share/kestrin/bitmaps/ for a library in
// <prefix>/lib or in its private folder <prefix>/lib/<triplet>/kestrin, in the build tree as
// after installation; never the current directory.
#pragma once

#include <string>

namespace kst {

extern const std::string KestrinBitmapDir;

// The folder that holds the core library (ends with a separator).
std::string kestrinLibraryDir();

} // namespace kst
