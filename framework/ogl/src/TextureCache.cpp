/*
 * Reads a texture the first time its path is asked for and hands out a reference to the cached
 * image, with one mutex held through lookup and loading.
 */
#include "TextureCache.h"

#include <QString>
#include <iostream>
#include <mutex>
#include <unordered_map>

namespace kst {

const QImage& textureImage(const std::string& path) {
  static std::mutex mutex;
  static std::unordered_map<std::string, QImage> cache;
  std::lock_guard<std::mutex> lock(mutex);
  auto it = cache.find(path);
  if (it != cache.end()) return it->second;
  QImage image(QString::fromStdString(path));
  if (image.isNull())
    std::cerr << "warning: cannot read texture \"" << path << "\"; drawing untextured" << std::endl;
  else
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // An unordered_map does not move its elements when it grows, so references handed out earlier
  // stay valid.
  return cache.emplace(path, std::move(image)).first->second;
}

} // namespace kst
