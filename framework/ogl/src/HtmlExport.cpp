/*
 * Turns a scene into one HTML page and writes it to disk. Saving runs the encoder first and goes
 * on to the file only when that succeeds, so a refused size leaves the path alone. The encoder
 * fills a page template with the style, script, title and scene data, plus a content security
 * policy that admits the script and style by their hashes.
 */
#include "kestrin/HtmlExport.h"

#include "HtmlData.h"

#include <kestrin/ExplorerAssets.h>
#include <kestrin/GlScene.h>
#include <kestrin/Graph.h>
#include <kestrin/SceneImage.h>

#include <QCryptographicHash>
#include <QFileInfo>
#include <cassert>
#include <map>

namespace kst {

namespace {

QByteArray bytes(std::string_view text) {
  // The length is passed because a string_view need not end in a null byte.
  return QByteArray(text.data(), int(text.size()));
}

// A browser hashes the exact bytes between the tags, so this must get the same text as the
// element, down to its whitespace.
QByteArray cspHash(const QByteArray& text) {
  return "'sha256-" + QCryptographicHash::hash(text, QCryptographicHash::Sha256).toBase64() + "'";
}

// The page template with each `{{name}}` marker replaced, in one pass, so that no replacement
// text is ever searched for markers.
QByteArray expanded(const QByteArray& page, const std::map<QByteArray, QByteArray>& values) {
  QByteArray out;
  int from = 0;
  // With "a{{t}}b", `at` is 1 and `end` is 4, the name is the one character at 3, and `from` moves
  // on to 6, where "b" starts.
  for (int at = page.indexOf("{{"); at >= 0; at = page.indexOf("{{", from)) {
    const int end = page.indexOf("}}", at);
    const auto value = values.find(page.mid(at + 2, end - at - 2));
    assert(end > at && value != values.end() && "the page template names known markers");
    out += page.mid(from, at - from);
    out += value->second;
    from = end + 2;
  }
  out += page.mid(from);
  return out;
}

// Text for HTML element content and attribute values.
QByteArray htmlEscaped(const QByteArray& text) {
  // toHtmlEscaped leaves single quotes alone. They are replaced after it, or the ampersand of
  // "&#39;" would be escaped again.
  return QString::fromUtf8(text).toHtmlEscaped().replace('\'', "&#39;").toUtf8();
}

} // namespace

bool isHtmlPath(const std::string& path) {
  const QString suffix = QFileInfo(QString::fromStdString(path)).suffix().toLower();
  return suffix == "html" || suffix == "htm";
}

bool encodeSceneHtml(const GlScene& scene, QSize size, const HtmlPageOptions& options,
                     QByteArray& page, std::string& error) {
  // Checked before `page` is assigned, so a refused size leaves the caller's bytes as they were.
  if (size.width() < 1 || size.height() < 1 || size.width() > 32768 || size.height() > 32768) {
    error = "page size out of range (1 to 32768 pixels per side)";
    return false;
  }
  const QByteArray script = bytes(explorerScript), style = bytes(explorerStyle);
  assert(!script.contains("</") && "the page's own script never closes its element");
  const QByteArray title = QByteArray::fromStdString(options.title);
  const QByteArray csp = "default-src 'none'; script-src " + cspHash(script) + "; style-src " +
                         cspHash(style) + "; img-src data:; base-uri 'none'; form-action 'none'";
  page = expanded(bytes(explorerPage),
                  {{"csp", csp},
                   {"title", htmlEscaped(title.isEmpty() ? QByteArray("Kestrin") : title)},
                   {"style", style},
                   {"script", script},
                   {"data", sceneDataJson(scene, size, title, options.legend)}});
  return true;
}

bool saveSceneHtml(const GlScene& scene, const std::string& path, QSize size,
                   const HtmlPageOptions& options, std::string& error) {
  QByteArray page;
  return encodeSceneHtml(scene, size, options, page, error) && writeFileSafely(path, page, error);
}

} // namespace kst
