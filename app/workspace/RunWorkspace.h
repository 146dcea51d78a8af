// `kestrin [FILE]`: the desktop workspace, on FILE when one is given.
#pragma once

namespace kst::workspace {

// Runs the workspace until its window closes; returns the exit status. Loads the plug-ins
// of the application's plug-in folder first (failures go to standard error).
int runWorkspace(int argc, char** argv, const char* file);

} // namespace kst::workspace
