/*
 * Settles the format of a picture and writes it to a file or to standard output. imageFormatFor
 * decides from the names alone and throws UsageError, so it can run before any drawing; writeImage
 * expects a format already settled. Files go to saveSceneImage, while "-" passes through a sink
 * built on writeStandardOutput.
 */
#include "ImageOutput.h"

#include "Command.h"
#include "InputOutput.h"

#include <kestrin/SceneImage.h>

#include <QImageWriter>

#include <string_view>

namespace kst::app {

std::string imageFormatFor(const std::string& output, const std::string& format,
                           const std::string& streamDefault) {
  if (!format.empty()) {
    if (format != "png" && format != "svg" && format != "pdf")
      throw UsageError("--format: \"" + format + "\" is not " + imageFormatChoices);
    return format;
  }
  if (output == "-") {
    if (streamDefault.empty())
      throw UsageError(std::string("-o - needs --format ") + imageFormatChoices);
    return streamDefault;
  }
  const size_t slash = output.find_last_of('/');
  // A dot before the last slash belongs to a folder: "out.d/picture" has no suffix and is refused,
  // while "a/b.PNG" ends up as "png".
  const size_t dot = output.find_last_of('.');
  std::string suffix = dot == std::string::npos || (slash != std::string::npos && dot < slash)
                           ? ""
                           : output.substr(dot + 1);
  for (char& c : suffix)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  // SVG and PDF are accepted directly; other suffixes depend on the image writers Qt has
  // available.
  if (suffix == "svg" || suffix == "pdf" ||
      (!suffix.empty() &&
       QImageWriter::supportedImageFormats().contains(QByteArray::fromStdString(suffix))))
    return suffix;
  throw UsageError("unknown image format \"" + suffix + "\" of \"" + output +
                   "\" (use .png, .svg or .pdf, or --format with -o -)");
}

bool writeImage(const GlScene& scene, const std::string& output, const std::string& format,
                QSize size, std::string& error, RenderBackend backend,
                const SceneOverlay& overlay) {
  if (output != "-") return saveSceneImage(scene, output, format, size, error, backend, overlay);
  std::string writeError;
  const ByteSink toStandardOutput = [&writeError](const char* data, size_t n) {
    return writeStandardOutput(std::string_view(data, n), writeError);
  };
  if (writeSceneImage(scene, format, size, toStandardOutput, error, backend, overlay)) return true;
  // The sink's message names the actual write error, so it replaces the one from the drawing code.
  if (!writeError.empty()) error = writeError;
  return false;
}

} // namespace kst::app
