#pragma once
// The project store as tests and benchmarks build their fixtures over it:
// their one file that includes the store's header, which the layer check
// keeps to the store, the project window and the application.

#include "VeltrixUI/ProjectStore/ProjectStore.h"
