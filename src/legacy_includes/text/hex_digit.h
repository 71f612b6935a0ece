#pragma once
// The receiver still names the hex helpers by their old header; remove once
// its includes point at text/hex.h.
#include "text/hex.h"
