// Fuzzes the csv reader; the define must come before the include.
#define FUZZ_FORMAT "csv"
#include "FuzzTarget.h"
