#pragma once
// The receiver still names the runtime by its old place; remove once its
// includes point at runtime/.
#include "runtime/pool_job.h"
