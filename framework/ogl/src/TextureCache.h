// Node texture images by file path, loaded once per file (paths naming one file share it)
// and scaled down to what is drawn. Only regular files are read, so a pipe or a device never
// blocks the caller; a path that cannot be read is reported on standard error (the first
// few of them by name) and gives a null image, and the node is drawn untextured. A missing
// file costs nothing. The decoded images together stay within TextureBudgetBytes: past it,
// further files are not read and are drawn untextured, with one warning.
#pragma once

#include <QImage>
#include <cstddef>
#include <string>
#include <vector>

namespace kst {

inline constexpr size_t TextureBudgetBytes = size_t(256) << 20;

// The texture of `path`; a null image when there is none. The reference stays valid until
// releaseTextures().
const QImage& textureImage(const std::string& path);

// The textures of a scene's paths for a renderer that keeps one layer of `layerBytes` per
// image: each path's layer (-1: untextured) and one image per layer, each file once. The
// layers stay within `maxLayers` and, together, within TextureBudgetBytes; paths past that
// are untextured, with one warning.
struct TextureLayers {
  std::vector<int> layerOfPath;
  std::vector<const QImage*> images;
};
TextureLayers textureLayers(const std::vector<std::string>& paths, size_t layerBytes,
                            size_t maxLayers);

// Forgets every texture and warning: the next use reads the files again.
void releaseTextures();

} // namespace kst
