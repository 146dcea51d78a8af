#include "TextureCache.h"

#include <QFile>
#include <QImageReader>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace kst {
namespace {

// Textures are drawn small: a larger image is scaled down to this side when it is read, and
// one whose full decoding would pass `maxDecodedPixels` is not read at all.
constexpr int maxTextureSide = 1024;
constexpr long long maxDecodedPixels = 4096LL * 4096;

// The file a path names, so that "x", "./x" and ".//x" are one entry; empty when it does
// not exist.
std::string canonical(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return {};
  std::string resolved = real;
  std::free(real);
  return resolved;
}

// Reads a regular file's image; anything else (a missing file, a pipe, a device) gives a
// null image with the reason, without waiting on it.
QImage readTexture(const std::string& file, std::string& why) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    why = std::strerror(errno);
    return {};
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    why = "not a regular file";
    return {};
  }
  QFile device;
  if (!device.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    why = device.errorString().toStdString();
    return {};
  }
  QImageReader reader(&device);
  const QSize size = reader.size();
  if (size.isValid() && (long long)size.width() * size.height() > maxDecodedPixels) {
    why = "the image is too large (" + std::to_string(size.width()) + "x" +
          std::to_string(size.height()) + " pixels)";
    return {};
  }
  if (size.isValid() && (size.width() > maxTextureSide || size.height() > maxTextureSide))
    reader.setScaledSize(size.scaled(maxTextureSide, maxTextureSide, Qt::KeepAspectRatio));
  QImage image = reader.read();
  if (image.isNull()) {
    why = reader.errorString().toStdString();
    return {};
  }
  if (image.width() > maxTextureSide || image.height() > maxTextureSide)
    image =
        image.scaled(maxTextureSide, maxTextureSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

const QImage& textureImage(const std::string& path) {
  static std::mutex mutex;
  static std::unordered_map<std::string, QImage> cache; // by the file's canonical path
  static const QImage none;
  std::lock_guard<std::mutex> lock(mutex);
  const std::string file = canonical(path);
  if (file.empty()) {
    static std::unordered_map<std::string, bool> reported; // warned once per missing path
    if (reported.emplace(path, true).second)
      std::cerr << "warning: cannot read texture \"" << path << "\": no such file; drawing "
                << "untextured" << std::endl;
    return none;
  }
  auto it = cache.find(file);
  if (it != cache.end()) return it->second;
  std::string why;
  QImage image = readTexture(file, why);
  if (image.isNull())
    std::cerr << "warning: cannot read texture \"" << path << "\": " << why
              << "; drawing untextured" << std::endl;
  return cache.emplace(file, std::move(image)).first->second;
}

} // namespace kst
