#pragma once
// The receiver still names the command contract by its old place; remove
// once its includes point at command/.
#include "command/event_sink.h"
