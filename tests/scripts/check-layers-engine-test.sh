#!/usr/bin/env bash
# scripts/check-layers must hold the engine's libraries to their DEPS: in a
# copy of the engine's library table, an include of a library the including
# one does not name, a source in a folder no library builds and a circle of
# DEPS are each refused with exit 1, naming file and line; the same tree
# without them passes.
set -euo pipefail
src=$1
# shellcheck source-path=SCRIPTDIR source=check-layers-refused.sh
. "$(dirname "$0")/check-layers-refused.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/VeltrixUI" "$tmp/VeltrixKit/Core" "$tmp/VeltrixKit/Records" "$tmp/VeltrixKit/Render/Runner"
cp "$src/VeltrixUI/CMakeLists.txt" "$tmp/VeltrixUI/"
cp "$src/VeltrixKit/CMakeLists.txt" "$tmp/VeltrixKit/"
cat > "$tmp/VeltrixKit/Records/Fine.h" <<'H'
#include "VeltrixKit/Records/CellRecord.h"
#include "VeltrixKit/Simulator/Simctl.h"
H
cat > "$tmp/VeltrixKit/Render/Runner/Fine.cpp" <<'H'
#include "VeltrixKit/Records/CellRecord.h"
#include "VeltrixKit/Core/Json.h"
H
"$src/scripts/check-layers" "$tmp" || { echo "a tree that keeps the DEPS was refused"; exit 1; }

# Render reaches Records, which reaches Simulator, but names Simulator itself nowhere.
printf '#include "VeltrixKit/Simulator/Simctl.h"\n' >> "$tmp/VeltrixKit/Render/Runner/Fine.cpp"
# Up from the records to the exporter.
printf '\n#include "VeltrixKit/Export/ExportJob.h"\n' >> "$tmp/VeltrixKit/Records/Fine.h"
mkdir -p "$tmp/VeltrixKit/Stray"
printf '#include "VeltrixKit/Core/Json.h"\n' > "$tmp/VeltrixKit/Stray/Loose.h"
refused "$tmp" "VeltrixKit/Render/Runner/Fine.cpp:3: " "VeltrixKit/Records/Fine.h:4: " "VeltrixKit/Stray/Loose.h: "

# A circle: Core naming Export, which names Core.
rm -r "$tmp/VeltrixKit/Stray" "$tmp/VeltrixKit/Records" "$tmp/VeltrixKit/Render"
sed -i 's|^\(veltrix_library(VeltrixKit_Core .*\)$|\1\n  DEPS VeltrixKit_Export|' "$tmp/VeltrixKit/CMakeLists.txt"
grep -q 'DEPS VeltrixKit_Export$' "$tmp/VeltrixKit/CMakeLists.txt" || { echo "the circle was not planted"; exit 1; }
refused "$tmp" "VeltrixKit/CMakeLists.txt: the DEPS go round a circle: VeltrixKit_Core -> VeltrixKit_Export -> VeltrixKit_Core"
