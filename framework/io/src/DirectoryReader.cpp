// A directory as a tree: one node per file and folder, an edge from each folder to each of
// its entries (in name order), properties "name", "path", "size" (bytes; a folder's size is
// the sum below it), "extension", "modified" (UTC, "YYYY-MM-DD HH:MM:SS"), "type" ("file",
// "directory", "symlink", "other"). Symbolic links are entries of their own and never
// followed; entries that cannot be read are counted, reported in a warning and in the graph
// attribute "unreadableEntries", and skipped.
#include "Formats.h"
#include "IoCommon.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>

namespace kst::io {
namespace fs = std::filesystem;
namespace {

std::string utcTime(fs::file_time_type t) {
  auto sys = std::chrono::file_clock::to_sys(t);
  std::time_t tt = std::chrono::system_clock::to_time_t(
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(sys));
  std::tm tm{};
  gmtime_r(&tt, &tm);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &tm);
  return buffer;
}

// Adds one node a directory entry, with its properties.
class EntryNodes {
public:
  explicit EntryNodes(Graph& g)
      : g_(g), names_(g.getLocalProperty<StringProperty>("name")),
        paths_(g.getLocalProperty<StringProperty>("path")),
        sizes_(g.getLocalProperty<DoubleProperty>("size")),
        extensions_(g.getLocalProperty<StringProperty>("extension")),
        modified_(g.getLocalProperty<StringProperty>("modified")),
        types_(g.getLocalProperty<StringProperty>("type")), labels_(g.getLocalProperty(ViewLabel)) {
  }

  node add(const fs::path& p, node parent, const fs::file_status& st) {
    node n = g_.addNode();
    parentOf_.push_back(parent);
    if (parent.isValid()) g_.addEdge(parent, n);
    std::string name = p.filename().string();
    if (name.empty()) name = p.string();
    names_->setNodeValue(n, name);
    labels_->setNodeValue(n, name);
    paths_->setNodeValue(n, p.string());
    std::error_code e;
    const char* type = fs::is_symlink(st)        ? "symlink"
                       : fs::is_directory(st)    ? "directory"
                       : fs::is_regular_file(st) ? "file"
                                                 : "other";
    types_->setNodeValue(n, type);
    if (fs::is_regular_file(st)) {
      extensions_->setNodeValue(n, p.extension().string());
      uintmax_t size = fs::file_size(p, e);
      if (!e) sizes_->setNodeValue(n, double(size));
    }
    auto time = fs::is_symlink(st) ? fs::file_time_type() : fs::last_write_time(p, e);
    if (!e && !fs::is_symlink(st)) modified_->setNodeValue(n, utcTime(time));
    return n;
  }

  // Entries come after their folder, so one backward pass sums the sizes upwards.
  void sumFolderSizes() {
    const std::vector<node>& nodes = g_.nodes();
    for (size_t i = nodes.size(); i-- > 1;) {
      node parent = parentOf_[i];
      sizes_->setNodeValue(parent, sizes_->getNodeValue(parent) + sizes_->getNodeValue(nodes[i]));
    }
  }

private:
  Graph& g_;
  StringProperty *names_, *paths_;
  DoubleProperty* sizes_;
  StringProperty *extensions_, *modified_, *types_;
  StringProperty* labels_;
  std::vector<node> parentOf_; // by node position; folders before their entries
};

using Entries = std::vector<std::pair<fs::path, fs::file_status>>;

// A folder's entries in name order; what cannot be listed or looked at counts in `unreadable`.
Entries listFolder(const fs::path& dir, size_t& unreadable) {
  Entries entries;
  std::error_code ec;
  fs::directory_iterator it(dir, fs::directory_options::none, ec);
  if (ec) {
    ++unreadable;
    return entries;
  }
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) {
      ++unreadable;
      break;
    }
    std::error_code se;
    fs::file_status st = it->symlink_status(se);
    if (se) {
      ++unreadable;
      continue;
    }
    entries.push_back({it->path(), st});
  }
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.first.filename() < b.first.filename(); });
  return entries;
}

} // namespace

ImportResult readDirectory(const std::string& path, PluginProgress* progress) {
  std::error_code ec;
  fs::file_status rootStatus = fs::symlink_status(path, ec);
  if (ec || !fs::is_directory(rootStatus))
    return failure("directory", path + ": not a readable directory" +
                                    (ec ? ": " + ec.message() : std::string()));
  std::unique_ptr<Graph> g(newGraph());
  EntryNodes entryNodes(*g);
  size_t unreadable = 0;
  fs::path root = fs::path(path).lexically_normal();
  if (root.has_filename() == false && root.has_parent_path()) root = root.parent_path();
  std::vector<std::pair<fs::path, node>> stack{{root, entryNodes.add(root, node(), rootStatus)}};
  size_t count = 0;
  while (!stack.empty()) {
    auto [dir, parent] = std::move(stack.back());
    stack.pop_back();
    if (progress && (++count & 0xff) == 0 &&
        progress->progress(int(g->numberOfNodes() % 100), 100) == KST_CANCEL)
      return failure("directory", path + ": cancelled");
    std::vector<std::pair<fs::path, node>> folders;
    for (const auto& [p, st] : listFolder(dir, unreadable)) {
      node n = entryNodes.add(p, parent, st);
      if (fs::is_directory(st)) folders.push_back({p, n});
    }
    for (auto f = folders.rbegin(); f != folders.rend(); ++f)
      stack.push_back(std::move(*f));
  }
  entryNodes.sumFolderSizes();
  ImportResult r;
  r.format = "directory";
  g->setName(root.filename().string());
  g->setAttribute("unreadableEntries", unsigned(unreadable));
  if (unreadable)
    r.warnings.push_back(path + ": " + std::to_string(unreadable) + " unreadable entries skipped");
  r.graph = std::move(g);
  return r;
}

} // namespace kst::io
