// Layout work on a graph of the workspace, off the GUI thread.
//
// `runLayoutJob` copies the graph in a worker thread (GraphCopy), runs the computation on
// the copy there and meanwhile keeps the event loop turning: the window repaints and a
// progress dialog reports the work (at once for graphs of LargeGraphNodes nodes or more,
// after a moment for smaller ones); its Cancel drops the work. Input to the window is held
// back until the job ends, since the graph must not change while the worker reads it. When
// the computation succeeds, the drawing properties it changed (DrawingPropertyNames) are
// written into the graph on the GUI thread; a failed or cancelled one leaves the graph as it
// was.
//
// Computations run one at a time (Graphviz's engines keep global state): a job started while
// a cancelled one still computes waits for it. A cancelled computation that does not look at
// its progress (Graphviz's engines do not) runs on to its end in the background, and its
// result is dropped. A computation touches nothing but the copy: it holds no observers (the
// observer hold is the GUI thread's).
#pragma once

#include <kestrin/PluginProgress.h>

#include <QString>
#include <functional>
#include <string>

class QWidget;

namespace kst {
class Graph;
}

namespace kst::workspace {

enum class JobOutcome { Done, Failed, Cancelled };

// Lays out `copy`: positions into its "viewLayout" and whatever else it draws into its
// other drawing properties; false, with a message, when it cannot.
using LayoutComputation =
    std::function<bool(Graph& copy, PluginProgress& progress, std::string& error)>;

// From this many nodes on, the progress dialog shows at once.
constexpr unsigned LargeGraphNodes = 100000;

// Runs `compute` on a copy of `graph` as told above; `label` names the work in the dialog.
// On Failed, `error` says why.
JobOutcome runLayoutJob(QWidget* parent, Graph& graph, const QString& label,
                        LayoutComputation compute, std::string& error);

// Cancels the computations that still run and waits for their workers to end.
void finishLayoutJobs();

} // namespace kst::workspace
