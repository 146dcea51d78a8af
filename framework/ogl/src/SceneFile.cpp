// Writing a finished picture (or any other whole file) complete or not at all, through the
// project's one output file. The path keeps its bytes: a name that is not UTF-8 names the same
// file on disk.
#include "kestrin/SceneImage.h"

#include <kestrin/OutputFile.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace kst {

bool writeFileSafely(const std::string& path, const QByteArray& bytes, std::string& error) {
  struct stat old {};
  if (::stat(path.c_str(), &old) == 0 && S_ISDIR(old.st_mode)) {
    error = "cannot write \"" + path + "\": it is a folder";
    return false;
  }
  OutputFile file(path);
  std::string message; // this function's callers name the file in a message of their own
  if (file.open(message)) {
    file.stream().write(bytes.constData(), bytes.size());
    if (file.commit(message)) return true;
  }
  error = "cannot write \"" + path + "\": " + std::strerror(file.errorNumber());
  return false;
}

} // namespace kst
