// Compiles the core tests' precompiled headers; no code of its own.
#include "CoreTestHeaders.h"
