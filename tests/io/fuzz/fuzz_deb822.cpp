// Fuzzes the deb822 reader; the shared entry point takes its format here.
#define FUZZ_FORMAT "deb822"
#include "FuzzTarget.h"
