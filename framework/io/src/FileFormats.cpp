/*
 * Answers from one table, built at its first use, which reader or writer handles a file. A format
 * is looked up by table name, by the endings of a file name, or by running content tests over the
 * text. The lookups walk the table from the top and return the first match, so row order decides
 * between overlapping formats. The pointers they return lead into the static table and stay valid
 * while the program runs.
 */
#include "Formats.h"
#include "IoCommon.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace kst::io {
const std::vector<FileFormat>& fileFormats() {
  static const std::vector<FileFormat> formats{
      {"project", "a project file", {".kstp"}, looksLikeProject, readProject, writeProject},
      {"json", "JSON", {".json"}, looksLikeJson, readJson, writeJson},
      {"graphml", "GraphML", {".graphml", ".xml"}, looksLikeGraphML, readGraphML, writeGraphML},
      {"dot", "DOT", {".dot", ".gv"}, looksLikeDot, readDot, writeDot},
      {"gml", "GML", {".gml"}, looksLikeGml, readGml, nullptr},
      {"deb822",
       "a Debian package list",
       {"=status", "packages", "sources"},
       looksLikeDeb822,
       readDeb822,
       nullptr},
      // Any text is tried as CSV, but only when neither the content nor the name says more.
      {"csv", "CSV", {".csv"}, nullptr, readCsv, nullptr},
      {"directory", "a directory", {}, nullptr, nullptr, nullptr},
  };
  return formats;
}

const FileFormat* formatNamed(std::string_view name) {
  for (const FileFormat& f : fileFormats())
    if (name == f.name) return &f;
  return nullptr;
}

const FileFormat* formatOfFileName(const std::string& path) {
  std::string p = toLowerAscii(std::filesystem::path(path).filename().string());
  // At most one suffix goes: "Packages.gz" becomes "packages" and finds deb822, while
  // "a.json.gz.xz" becomes "a.json.gz" and finds nothing.
  for (const char* compressed : {".gz", ".bz2", ".xz", ".zst"})
    if (endsWith(p, compressed)) {
      p.resize(p.size() - std::char_traits<char>::length(compressed));
      break;
    }
  for (const FileFormat& f : fileFormats())
    for (const std::string& ext : f.extensions)
      if (ext.front() == '=' ? p == std::string_view(ext).substr(1) : endsWith(p, ext)) return &f;
  return nullptr;
}

const FileFormat* writerOfFileName(const std::string& path, bool& gzip) {
  std::string p = toLowerAscii(path);
  // Set even when no writer is found. Only ".gz" is removed, so "a.json.xz" has no writer.
  gzip = endsWith(p, ".gz");
  if (gzip) p.resize(p.size() - 3);
  for (const FileFormat& f : fileFormats())
    for (const std::string& ext : f.extensions)
      if (f.write && ext.front() == '.' && endsWith(p, ext)) return &f;
  return nullptr;
}

const FileFormat* formatOfContent(std::string_view data, std::string& recognised) {
  for (const FileFormat& f : fileFormats())
    if (f.sniff && f.sniff(data)) return &f;
  recognised = data.empty() ? "empty" : recogniseOtherContent(data);
  return nullptr;
}

} // namespace kst::io
