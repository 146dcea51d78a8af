// Node texture images by file path, loaded once per process. A path that cannot be read is
// reported once on standard error and gives a null image; the node is drawn untextured.
#pragma once

#include <QImage>
#include <string>

namespace kst {

const QImage& textureImage(const std::string& path);

} // namespace kst
