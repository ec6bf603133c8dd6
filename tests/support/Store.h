#pragma once
// The project store as tests and benchmarks build their fixtures over it:
// their one file that includes the store's header.

#include "VeltrixUI/ProjectStore/ProjectStore.h"
