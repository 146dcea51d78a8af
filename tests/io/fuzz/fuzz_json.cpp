// Fuzzes the json reader; the included header defines the function that runs.
#define FUZZ_FORMAT "json"
#include "FuzzTarget.h"
