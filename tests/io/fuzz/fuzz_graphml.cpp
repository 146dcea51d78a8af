// Fuzzes the graphml reader by naming it before the shared entry point.
#define FUZZ_FORMAT "graphml"
#include "FuzzTarget.h"
