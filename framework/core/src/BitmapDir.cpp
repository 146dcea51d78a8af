#include "kestrin/BitmapDir.h"

#include <dlfcn.h>
#include <filesystem>

namespace kst {

std::string kestrinLibraryDir() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&kestrinLibraryDir), &info) && info.dli_fname) {
    std::error_code ec;
    auto path = std::filesystem::weakly_canonical(info.dli_fname, ec);
    if (!ec) return path.parent_path().string() + "/";
  }
  return std::string();
}

namespace {
// The nearest share/kestrin/bitmaps above the library's folder: beside lib/ in the build tree
// and in a tree with public libraries, three folders up from a private one
// (lib/<triplet>/kestrin/). The first place when none exists.
std::string findBitmapDir() {
  std::string lib = kestrinLibraryDir();
  if (lib.empty()) return std::string();
  const std::filesystem::path start = std::filesystem::path(lib).parent_path().parent_path();
  std::filesystem::path above = start;
  for (int up = 0; up < 3; ++up, above = above.parent_path()) {
    std::error_code ec;
    const std::filesystem::path dir = above / "share" / "kestrin" / "bitmaps";
    if (std::filesystem::is_directory(dir, ec)) return dir.string() + "/";
  }
  return (start / "share" / "kestrin" / "bitmaps").string() + "/";
}
} // namespace

const std::string KestrinBitmapDir = findBitmapDir();

} // namespace kst
