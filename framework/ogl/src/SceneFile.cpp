// Writing a file complete or not at all, whether it is made whole first (a finished picture)
// or streamed as it is made (an SVG picture). The path keeps
// its bytes: a name that is not UTF-8 names the same file on disk.
#include "kestrin/SceneImage.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace kst {
namespace {

bool writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    data += n;
    size -= size_t(n);
  }
  return true;
}

// The file a path names: a symbolic link is followed, so that the file it points to is
// replaced and the link kept.
std::string resolved(const std::string& path) {
  struct stat link {};
  if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return path;
  std::string target = real;
  std::free(real);
  return target;
}

} // namespace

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
  auto failed = [&](int code) {
    error = "cannot write \"" + path + "\": " + std::strerror(code ? code : EIO);
    return false;
  };
  int fd = -1, writeError = 0;
  const ByteSink sink = [&](const char* data, size_t size) {
    if (writeError) return false;
    if (writeAll(fd, data, size)) return true;
    writeError = errno ? errno : EIO;
    return false;
  };
  // The bytes made; on failure, the reason in `error` (a write's own, or the producer's).
  auto write = [&] {
    std::string producerError;
    const bool made = produce(sink, producerError);
    if (writeError) return failed(writeError);
    if (!made) error = producerError.empty() ? "cannot make the file's contents" : producerError;
    return made;
  };
  const std::string target = resolved(path);
  struct stat old {};
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (exists && S_ISDIR(old.st_mode)) {
    error = "cannot write \"" + path + "\": it is a folder";
    return false;
  }
  if (exists && !S_ISREG(old.st_mode)) {
    // A device or a pipe cannot be replaced by renaming: it is written in place.
    fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return failed(errno);
    const bool wrote = write();
    if (::close(fd) != 0 && wrote) return failed(errno);
    return wrote;
  }
  static std::atomic<unsigned> counter{0};
  std::string part;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    part = target + ".part-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    // 0666 under the process's umask, as a file made in place would be.
    fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return failed(errno);
  if (exists) ::fchmod(fd, old.st_mode & 07777);
  bool ok = write();
  if (::close(fd) != 0 && ok) ok = failed(errno);
  if (ok && std::rename(part.c_str(), target.c_str()) != 0) ok = failed(errno);
  if (!ok) std::remove(part.c_str());
  return ok;
}

} // namespace kst
