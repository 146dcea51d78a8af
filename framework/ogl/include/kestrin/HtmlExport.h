// A scene as one self-contained interactive HTML page: the drawing as the picture shows it
// (the same cells, shapes, colours, edges and labels, framed as the camera frames the
// viewport), with the explorer script that zooms, pans, searches and tells about a cell.
//
// Everything is inline: the data, the script, the style sheet and the textures. A
// Content-Security-Policy meta tag admits only the page's own script and style (by hash),
// so nothing from the input can run or load anything. Input texts only reach the page
// inside a JSON block in which no byte can end the element.
#pragma once

#include <kestrin/ColorMapping.h>

#include <QByteArray>
#include <QSize>
#include <string>

namespace kst {

class GlScene;

struct HtmlPageOptions {
  std::string title;                   // shown in the tab and above the drawing
  const ColorLegend* legend = nullptr; // what the colours mean, shown in the page's legend
};

// The page's bytes. False with a message when the scene cannot be written.
bool encodeSceneHtml(const GlScene& scene, QSize size, const HtmlPageOptions& options,
                     QByteArray& page, std::string& error);

// Writes the page to `path`, complete or not at all (as saveSceneImage does).
bool saveSceneHtml(const GlScene& scene, const std::string& path, QSize size,
                   const HtmlPageOptions& options, std::string& error);

// True when `path` names an HTML page (".html" or ".htm", any case).
bool isHtmlPath(const std::string& path);

} // namespace kst
