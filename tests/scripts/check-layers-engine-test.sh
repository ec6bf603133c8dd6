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

# The engine's tests: a file may include what its binary's DEPS reach, and
# the test helpers of a library they reach; an include of a library they do
# not reach, or from above the engine, and a file of a folder no binary tests
# are refused. A binary that names a library none of its files includes is
# named.
tmp2=$(mktemp -d)
trap 'rm -rf "$tmp" "$tmp2"' EXIT
mkdir -p "$tmp2/VeltrixUI" "$tmp2/VeltrixKit" "$tmp2/tests/VeltrixKit/Records" "$tmp2/tests/VeltrixKit/Capture"
cp "$src/VeltrixUI/CMakeLists.txt" "$tmp2/VeltrixUI/"
cp "$src/VeltrixKit/CMakeLists.txt" "$tmp2/VeltrixKit/"
grep '^veltrix_test(.*/VeltrixKit/' "$src/tests/CMakeLists.txt" > "$tmp2/tests/CMakeLists.txt"
grep -q '^veltrix_test(records_tests .* DEPS VeltrixKit_Records)$' "$tmp2/tests/CMakeLists.txt" ||
  { echo "the records tests' binary is not in the table"; exit 1; }
cat > "$tmp2/tests/VeltrixKit/Records/FineTests.cpp" <<'H'
#include "VeltrixKit/Records/CellRecord.h"
#include "VeltrixKit/Simulator/Simctl.h"
#include "tests/VeltrixKit/Simulator/TempFolder.h"
H
cat > "$tmp2/tests/VeltrixKit/Capture/FineTests.cpp" <<'H'
#include "VeltrixKit/Capture/CaptureRunner.h"
#include "tests/VeltrixKit/Records/RecordFixtures.h"
H
out=$("$src/scripts/check-layers" "$tmp2") || { echo "$out"; echo "engine tests that keep their DEPS were refused"; exit 1; }
if grep -q 'warning: tests/CMakeLists.txt' <<<"$out"; then echo "$out"; echo "a binary whose files include its DEPS was named"; exit 1; fi

# Records' tests reaching up to the capture and above the engine; a folder no binary tests.
printf '#include "VeltrixKit/Capture/ClockPlan.h"\n#include "tests/VeltrixKit/Capture/FlowScripted.h"\n' \
  >> "$tmp2/tests/VeltrixKit/Records/FineTests.cpp"
printf '#include "VeltrixUI/Values/Texts.h"\n' >> "$tmp2/tests/VeltrixKit/Capture/FineTests.cpp"
mkdir -p "$tmp2/tests/VeltrixKit/Stray"
printf '#include "VeltrixKit/Core/Json.h"\n' > "$tmp2/tests/VeltrixKit/Stray/LooseTests.cpp"
refused "$tmp2" "tests/VeltrixKit/Records/FineTests.cpp:4: " "tests/VeltrixKit/Records/FineTests.cpp:5: " \
  "tests/VeltrixKit/Capture/FineTests.cpp:3: " "tests/VeltrixKit/Stray/LooseTests.cpp: "

# The records' binary linking the capture, which none of its files includes.
rm -r "$tmp2/tests/VeltrixKit/Stray" "$tmp2/tests/VeltrixKit/Capture"
sed -i '$d;' "$tmp2/tests/VeltrixKit/Records/FineTests.cpp"
sed -i '$d;' "$tmp2/tests/VeltrixKit/Records/FineTests.cpp"
sed -i 's|^\(veltrix_test(records_tests .* DEPS\) VeltrixKit_Records)$|\1 VeltrixKit_Capture)|' "$tmp2/tests/CMakeLists.txt"
out=$("$src/scripts/check-layers" "$tmp2") || { echo "$out"; echo "a binary that links more than its files read was refused"; exit 1; }
grep -qF 'warning: tests/CMakeLists.txt: records_tests names VeltrixKit_Capture, which none of its files includes' <<<"$out" ||
  { echo "$out"; echo "the binary that links more than its files read was not named"; exit 1; }
