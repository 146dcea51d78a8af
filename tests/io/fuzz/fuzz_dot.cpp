// Fuzzes the dot reader through the entry point in the included header.
#define FUZZ_FORMAT "dot"
#include "FuzzTarget.h"
