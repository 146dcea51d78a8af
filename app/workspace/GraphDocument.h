// A graph open in the workspace: the root graph read from a file, with the file it came
// from and the project file it was last saved to. Every view tab on the graph (or on one of
// its subgraphs) shares the document; the graph goes when the last of them closes.
#pragma once

#include <kestrin/Graph.h>

#include <QString>
#include <memory>

namespace kst::workspace {

struct GraphDocument {
  std::unique_ptr<Graph> graph;
  QString sourcePath;  // the file the graph was read from
  QString projectPath; // where "Save project" writes; empty until saved or opened as a project
};

} // namespace kst::workspace
