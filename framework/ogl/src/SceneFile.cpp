// Writing a finished picture (or any other whole file) complete or not at all. The path keeps
// its bytes: a name that is not UTF-8 names the same file on disk.
#include "kestrin/SceneImage.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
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
  auto failed = [&](int code) {
    error = "cannot write \"" + path + "\": " + std::strerror(code ? code : EIO);
    return false;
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
    const int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return failed(errno);
    const bool wrote = writeAll(fd, bytes.constData(), size_t(bytes.size()));
    const int code = errno;
    if (::close(fd) != 0 && wrote) return failed(errno);
    return wrote || failed(code);
  }
  static std::atomic<unsigned> counter{0};
  std::string part;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    part = target + ".part-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    // 0666 under the process's umask, as a file made in place would be.
    fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return failed(errno);
  if (exists) ::fchmod(fd, old.st_mode & 07777);
  bool ok = writeAll(fd, bytes.constData(), size_t(bytes.size()));
  int code = ok ? 0 : errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    code = errno;
  }
  if (ok && std::rename(part.c_str(), target.c_str()) != 0) {
    ok = false;
    code = errno;
  }
  if (!ok) {
    std::remove(part.c_str());
    return failed(code);
  }
  return true;
}

} // namespace kst
