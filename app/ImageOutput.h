// Where the image commands write their picture: a file, or standard output for "-".
#pragma once

#include <kestrin/SceneImage.h>

#include <string>

namespace kst {
class GlScene;
}

namespace kst::app {

// The formats --format names.
inline const char* const imageFormatChoices = "png, svg or pdf";

// The format the picture for `output` is encoded in: `format` (--format) when given, else the
// file's extension; for "-" without --format, `streamDefault` (empty: --format is needed).
// Decided before any work, so that a wrong name costs nothing. Throws UsageError.
std::string imageFormatFor(const std::string& output, const std::string& format,
                           const std::string& streamDefault = "");

// Draws the scene in `format` into the file (complete or not at all) or onto standard output;
// an SVG picture streams there as it is drawn.
bool writeImage(const GlScene& scene, const std::string& output, const std::string& format,
                QSize size, std::string& error, RenderBackend backend,
                const SceneOverlay& overlay = {});

} // namespace kst::app
