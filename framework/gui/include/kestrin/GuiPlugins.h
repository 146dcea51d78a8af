// The explicit initialiser of the library's plug-ins (the three interactors and the node-link
// diagram view).
//
// They register themselves while the library loads. A program that reaches them only by
// name through the registry calls this once: the call links the program to the library,
// so that the library is loaded at start-up (the linker drops a library whose symbols a
// program does not use).
#pragma once

namespace kst {

void initGuiPlugins();

} // namespace kst
