// Writing a file complete or not at all, whether it is made whole first (a finished picture)
// or streamed as it is made (an SVG picture), through the project's one output file. The path
// keeps its bytes: a name that is not UTF-8 names the same file on disk.
#include "kestrin/SceneImage.h"

#include <kestrin/OutputFile.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <sys/stat.h>

namespace kst {

bool writeFileSafely(const std::string& path, const QByteArray& bytes, std::string& error) {
  return writeFileSafely(
      path,
      [&bytes](const ByteSink& sink, std::string&) {
        return sink(bytes.constData(), size_t(bytes.size()));
      },
      error);
}

bool writeFileSafely(const std::string& path,
                     const std::function<bool(const ByteSink&, std::string& error)>& produce,
                     std::string& error) {
  struct stat old {};
  if (::stat(path.c_str(), &old) == 0 && S_ISDIR(old.st_mode)) {
    error = "cannot write \"" + path + "\": it is a folder";
    return false;
  }
  OutputFile file(path);
  auto failed = [&] {
    error = "cannot write \"" + path + "\": " + std::strerror(file.errorNumber());
    return false;
  };
  std::string message; // the callers name the file in a message of their own
  if (!file.open(message)) return failed();
  const ByteSink sink = [&file](const char* data, size_t size) {
    return bool(file.stream().write(data, std::streamsize(size)));
  };
  // The bytes made; on failure, the reason (a write's own, or the producer's).
  std::string producerError;
  const bool made = produce(sink, producerError);
  if (!file.stream()) {
    file.commit(message);
    return failed();
  }
  if (!made) {
    error = producerError.empty() ? "cannot make the file's contents" : producerError;
    return false;
  }
  return file.commit(message) || failed();
}

} // namespace kst
