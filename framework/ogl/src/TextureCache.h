// Node texture images by file path, loaded once per file (paths naming one file share it)
// and scaled down to what is drawn. Only regular files are read, so a pipe or a device never
// blocks the caller; a path that cannot be read is reported once on standard error and gives
// a null image, and the node is drawn untextured.
#pragma once

#include <QImage>
#include <string>

namespace kst {

const QImage& textureImage(const std::string& path);

} // namespace kst
