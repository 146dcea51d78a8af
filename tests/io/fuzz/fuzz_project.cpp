// Fuzzes the project reader, with the format fixed instead of found from content.
#define FUZZ_FORMAT "project"
#include "FuzzTarget.h"
