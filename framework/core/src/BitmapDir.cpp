/*
 * Finds the bitmap directory at static initialization, relative to the binary that contains this
 * code; an empty string means it was not found.
 */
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
std::string findBitmapDir() {
  std::string lib = kestrinLibraryDir();
  if (lib.empty()) return std::string();
  // The trailing slash makes the first parent_path only strip it: /opt/k/lib/ becomes /opt/k/lib,
  // then /opt/k.
  std::filesystem::path dir =
      std::filesystem::path(lib).parent_path().parent_path() / "share" / "kestrin" / "bitmaps";
  return dir.string() + "/";
}
} // namespace

const std::string KestrinBitmapDir = findBitmapDir();

} // namespace kst
