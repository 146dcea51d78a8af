// Fuzzes the gml reader; the header expands this name into its import call.
#define FUZZ_FORMAT "gml"
#include "FuzzTarget.h"
