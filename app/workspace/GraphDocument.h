// A graph open in the workspace: the root graph read from a file, with the file it came
// from and the project file it was last saved to. Every view tab on the graph (or on one of
// its subgraphs) shares the document; the graph goes when the last of them closes.
#pragma once

#include <kestrin/Graph.h>

#include <kestrin/DataSet.h>

#include <QString>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kst::workspace {

struct GraphDocument {
  std::unique_ptr<Graph> graph;
  QString sourcePath;  // the file the graph was read from
  QString projectPath; // where "Save project" writes; empty until saved or opened as a project
  std::string format;  // the reader's format name
  // Saved views that are not open (past the limit of views opened at once, or of a view
  // plug-in that is not here): kept as they were, saved with the project.
  std::vector<std::pair<std::string, DataSet>> unopenedViews;
  // Changed since opened or saved in a way no view's state shows (a layout run, a view
  // added or closed, another graph chosen).
  bool modified = false;
};

} // namespace kst::workspace
