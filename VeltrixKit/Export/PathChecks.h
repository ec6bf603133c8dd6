#pragma once
// File checks that keep writes and deletions of exported and framed pictures
// inside their folder: the static members of Exporter that rendering and
// release references share. Pure checks: none of them throws.

#include "VeltrixKit/Export/Exporter.h"
