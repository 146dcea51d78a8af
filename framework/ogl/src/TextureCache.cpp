#include "TextureCache.h"

#include <QFile>
#include <QImageReader>

#include <algorithm>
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
#include <unordered_set>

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
// null image with the reason, without waiting on it. An image whose decoding would take more
// than `bytesLeft` is not read: a null image with `overBudget` set.
QImage readTexture(const std::string& file, size_t bytesLeft, bool& overBudget, std::string& why) {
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
  const bool scaled =
      size.isValid() && (size.width() > maxTextureSide || size.height() > maxTextureSide);
  if (scaled)
    reader.setScaledSize(size.scaled(maxTextureSide, maxTextureSide, Qt::KeepAspectRatio));
  const QSize decoded = scaled ? reader.scaledSize() : size;
  if (decoded.isValid() && size_t(decoded.width()) * size_t(decoded.height()) * 4 > bytesLeft) {
    overBudget = true;
    return {};
  }
  QImage image = reader.read();
  if (image.isNull()) {
    why = reader.errorString().toStdString();
    return {};
  }
  if (image.width() > maxTextureSide || image.height() > maxTextureSide)
    image =
        image.scaled(maxTextureSide, maxTextureSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (size_t(image.sizeInBytes()) > bytesLeft) {
    overBudget = true;
    return {};
  }
  return image;
}

// Names of unreadable textures are reported up to this many; then one line says so.
constexpr size_t maxNamedFailures = 10;

struct Cache {
  std::mutex mutex;
  std::unordered_map<std::string, QImage> byFile;        // by canonical path; null: unreadable
  std::unordered_map<std::string, const QImage*> byPath; // paths seen that name a file
  size_t bytes = 0;
  std::unordered_set<std::string> named; // paths reported by name
  bool failuresElided = false, budgetWarned = false, layersWarned = false;
  const QImage none;

  void reportFailure(const std::string& path, const std::string& why) {
    if (named.size() < maxNamedFailures) {
      if (named.insert(path).second)
        std::cerr << "warning: cannot read texture \"" << path << "\": " << why
                  << "; drawing untextured" << std::endl;
    } else if (!named.count(path) && !failuresElided) {
      failuresElided = true;
      std::cerr << "warning: more textures cannot be read; drawing them untextured" << std::endl;
    }
  }
  void warnBudget() {
    if (budgetWarned) return;
    budgetWarned = true;
    std::cerr << "warning: textures take more than " << (TextureBudgetBytes >> 20)
              << " MiB; drawing the rest untextured" << std::endl;
  }

  const QImage& image(const std::string& path) {
    if (auto known = byPath.find(path); known != byPath.end()) return *known->second;
    const std::string file = canonical(path);
    if (file.empty()) {
      reportFailure(path, "no such file");
      return none;
    }
    auto it = byFile.find(file);
    if (it == byFile.end()) {
      std::string why;
      bool overBudget = false;
      QImage read = readTexture(file, TextureBudgetBytes - bytes, overBudget, why);
      if (overBudget) {
        warnBudget();
        return none; // not kept: a later release of the budget reads it again
      }
      if (read.isNull()) reportFailure(path, why);
      bytes += size_t(read.sizeInBytes());
      it = byFile.emplace(file, std::move(read)).first;
    }
    byPath.emplace(path, &it->second);
    return it->second;
  }
};

Cache& cache() {
  static Cache instance;
  return instance;
}

} // namespace

const QImage& textureImage(const std::string& path) {
  Cache& c = cache();
  std::lock_guard<std::mutex> lock(c.mutex);
  return c.image(path);
}

TextureLayers textureLayers(const std::vector<std::string>& paths, size_t layerBytes,
                            size_t maxLayers) {
  Cache& c = cache();
  std::lock_guard<std::mutex> lock(c.mutex);
  const size_t budgetLayers = layerBytes ? TextureBudgetBytes / layerBytes : maxLayers;
  const size_t layerLimit = std::min(maxLayers, budgetLayers);
  TextureLayers out;
  out.layerOfPath.assign(paths.size(), -1);
  std::unordered_map<const QImage*, int> layerOf;
  for (size_t i = 0; i < paths.size(); ++i) {
    const QImage& image = c.image(paths[i]);
    if (image.isNull()) continue;
    auto [it, added] = layerOf.emplace(&image, int(out.images.size()));
    if (added) {
      if (out.images.size() >= layerLimit) {
        layerOf.erase(it);
        if (!c.layersWarned)
          std::cerr << "warning: more than " << layerLimit
                    << " distinct textures; drawing the rest untextured" << std::endl;
        c.layersWarned = true;
        continue;
      }
      out.images.push_back(&image);
    }
    out.layerOfPath[i] = it->second;
  }
  return out;
}

void releaseTextures() {
  Cache& c = cache();
  std::lock_guard<std::mutex> lock(c.mutex);
  c.byPath.clear();
  c.byFile.clear();
  c.named.clear();
  c.bytes = 0;
  c.failuresElided = c.budgetWarned = c.layersWarned = false;
}

} // namespace kst
