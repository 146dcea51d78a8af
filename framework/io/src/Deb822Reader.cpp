// Debian package lists (a dpkg status file or an APT Packages index): one node per package
// paragraph with "Package", "Section", "Priority", "Installed-Size" (Double), "Version",
// "Architecture" (and "Status" in a status file), labelled by its name, and an edge from each
// package to every package it Depends or Pre-Depends on; of alternatives ("a | b") the first
// that names a listed package is taken, version and architecture qualifiers are ignored.
// Paragraphs are separated by blank lines; continuation lines start with a space or a tab.
// Errors: a line that is neither a field nor a continuation, a paragraph without Package.
#include "Formats.h"
#include "IoCommon.h"

#include <unordered_map>

namespace kst::io {
namespace {

const char* const stringFields[] = {"Package", "Section",      "Priority",
                                    "Version", "Architecture", "Status"};

struct Paragraph {
  size_t offset;
  std::string_view fields[6];
  std::string_view installedSize, depends, preDepends;
};

std::string_view packageName(std::string_view alternative) {
  alternative = trim(alternative);
  size_t end = alternative.find_first_of(" \t(:[<");
  return alternative.substr(0, end);
}

// The package paragraphs of the text; false with a message when it is no package list.
bool readParagraphs(std::string_view data, const std::string& name,
                    std::vector<Paragraph>& paragraphs, std::string& error) {
  Paragraph current{};
  bool open = false;
  std::string_view* lastField = nullptr;
  size_t pos = 0;
  auto close = [&]() -> bool {
    if (!open) return true;
    if (current.fields[0].empty()) {
      error =
          positionOf(data, current.offset, name) + ": expected a Package field in this paragraph";
      return false;
    }
    paragraphs.push_back(current);
    current = Paragraph{};
    open = false;
    lastField = nullptr;
    return true;
  };
  while (pos < data.size()) {
    size_t eol = data.find('\n', pos);
    if (eol == std::string_view::npos) eol = data.size();
    std::string_view line = data.substr(pos, eol - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    size_t lineStart = pos;
    pos = eol + 1;
    if (trim(line).empty()) {
      if (!close()) return false;
      continue;
    }
    if (line[0] == '#') continue;
    if (line[0] == ' ' || line[0] == '\t') {
      if (!open) {
        error = positionOf(data, lineStart, name) + ": continuation line outside a paragraph";
        return false;
      }
      // Multi-line values matter only for the dependency fields; extend their view.
      if (lastField)
        *lastField = std::string_view(lastField->data(),
                                      size_t(line.data() + line.size() - lastField->data()));
      continue;
    }
    size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) {
      error = positionOf(data, lineStart, name) + ": expected \"Field: value\"";
      return false;
    }
    if (!open) {
      open = true;
      current.offset = lineStart;
    }
    std::string_view field = line.substr(0, colon), value = trim(line.substr(colon + 1));
    lastField = nullptr;
    for (size_t i = 0; i < 6; ++i)
      if (field == stringFields[i]) current.fields[i] = value;
    if (field == "Installed-Size")
      current.installedSize = value;
    else if (field == "Depends")
      lastField = &(current.depends = value);
    else if (field == "Pre-Depends")
      lastField = &(current.preDepends = value);
    if (lastField && value.empty()) *lastField = std::string_view(line.data() + colon + 1, 0);
  }
  return close();
}

// One node a package, with its fields and its name as the label.
void addPackages(Graph& g, const std::vector<Paragraph>& paragraphs, std::vector<node>& nodes,
                 std::unordered_map<std::string_view, node>& byName) {
  g.addNodes(unsigned(paragraphs.size()), &nodes);
  byName.reserve(paragraphs.size());
  StringProperty* props[6];
  bool hasStatus = false;
  for (const Paragraph& p : paragraphs)
    hasStatus |= !p.fields[5].empty();
  for (size_t i = 0; i < 6; ++i)
    props[i] = (i < 5 || hasStatus) ? g.getLocalProperty<StringProperty>(stringFields[i]) : nullptr;
  auto* size = g.getLocalProperty<DoubleProperty>("Installed-Size");
  auto* label = g.getLocalProperty(ViewLabel);
  for (size_t k = 0; k < paragraphs.size(); ++k) {
    const Paragraph& p = paragraphs[k];
    byName.emplace(p.fields[0], nodes[k]);
    for (size_t i = 0; i < 6; ++i)
      if (props[i] && !p.fields[i].empty())
        props[i]->setNodeValue(nodes[k], std::string(p.fields[i]));
    label->setNodeValue(nodes[k], std::string(p.fields[0]));
    double v;
    if (parseDouble(p.installedSize, v)) size->setNodeValue(nodes[k], v);
  }
}

// An edge from `from` to the first listed package of each clause of a dependency list.
void addDependencies(Graph& g, node from, std::string_view list,
                     const std::unordered_map<std::string_view, node>& byName) {
  while (!list.empty()) {
    size_t comma = list.find(',');
    std::string_view clause = list.substr(0, comma);
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    while (!clause.empty()) {
      size_t bar = clause.find('|');
      std::string_view alt = packageName(clause.substr(0, bar));
      clause = bar == std::string_view::npos ? std::string_view() : clause.substr(bar + 1);
      auto it = byName.find(alt);
      if (it != byName.end()) {
        g.addEdge(from, it->second);
        break;
      }
    }
  }
}

} // namespace

ImportResult readDeb822(std::string_view data, const std::string& name, PluginProgress* progress) {
  std::vector<Paragraph> paragraphs;
  std::string error;
  if (!readParagraphs(data, name, paragraphs, error)) return failure("deb822", error);
  if (paragraphs.empty())
    return failure("deb822", name + ": expected at least one package paragraph");

  std::unique_ptr<Graph> g(newGraph());
  std::vector<node> nodes;
  std::unordered_map<std::string_view, node> byName;
  addPackages(*g, paragraphs, nodes, byName);
  g->reserveEdges(paragraphs.size() * 5);
  for (size_t k = 0; k < paragraphs.size(); ++k) {
    if (progressCancelled(progress, k, paragraphs.size()))
      return failure("deb822", name + ": cancelled");
    for (std::string_view list : {paragraphs[k].preDepends, paragraphs[k].depends})
      addDependencies(*g, nodes[k], list, byName);
  }
  return success("deb822", std::move(g));
}

} // namespace kst::io
