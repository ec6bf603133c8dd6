#!/usr/bin/env bash
# scripts/check-layers must hold the application's areas to their DEPS: in a
# small tree of area declarations, an include of an area or an engine library
# the including area does not name is refused with exit 1, naming file, line
# and what to add where; so are a circle of DEPS, a circle of areas taken
# whole (models with their views) and a model naming a view.
# A named area no file includes is only a warning.
set -euo pipefail
src=$1
# shellcheck source-path=SCRIPTDIR source=check-layers-refused.sh
. "$(dirname "$0")/check-layers-refused.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/VeltrixKit" "$tmp/VeltrixUI/Values" "$tmp/VeltrixUI/Support/Views" "$tmp/VeltrixUI/CaptureGrid/Views"
cp "$src/VeltrixKit/CMakeLists.txt" "$tmp/VeltrixKit/"
cp "$src/VeltrixUI/CMakeLists.txt" "$tmp/VeltrixUI/"
printf 'veltrix_ui_area(Values DEPS VeltrixKit_Core)\n' > "$tmp/VeltrixUI/Values/CMakeLists.txt"
cat > "$tmp/VeltrixUI/Support/CMakeLists.txt" <<'C'
veltrix_ui_area(Support DEPS Values)  # a comment (with parentheses)
veltrix_ui_area(Support/Views
  DEPS Support)
C
cat > "$tmp/VeltrixUI/CaptureGrid/CMakeLists.txt" <<'C'
veltrix_ui_area(CaptureGrid
  DEPS Support Values
       VeltrixKit_Records)
veltrix_ui_area(CaptureGrid/Views DEPS CaptureGrid Support/Views)
C
printf '#include "VeltrixKit/Core/Json.h"\n' > "$tmp/VeltrixUI/Values/CellStatus.h"
printf '#include "VeltrixUI/Values/CellStatus.h"\n' > "$tmp/VeltrixUI/Support/Palette.h"
printf '#include "VeltrixUI/Support/Palette.h"\n' > "$tmp/VeltrixUI/Support/Views/Stepper.h"
cat > "$tmp/VeltrixUI/CaptureGrid/Layout.h" <<'H'
#include "VeltrixUI/Support/Palette.h"
#include "VeltrixKit/Records/CellRecord.h"
H
cat > "$tmp/VeltrixUI/CaptureGrid/Views/GridView.cpp" <<'H'
#include "VeltrixUI/CaptureGrid/Layout.h"
#include "VeltrixUI/Support/Views/Stepper.h"
H
out=$("$src/scripts/check-layers" "$tmp") || { echo "$out"; echo "a tree that keeps the DEPS was refused"; exit 1; }
echo "$out"
grep -qF "warning: VeltrixUI/CaptureGrid/CMakeLists.txt: CaptureGrid names Values, which none of its files includes" <<<"$out" \
  || { echo "the unused Values was not warned of"; exit 1; }

# The grid's views reach Support through CaptureGrid but name it nowhere, the
# palette reaches for an engine library Support does not name, and the values
# for the grid, which could name them only by closing a circle.
printf '#include "VeltrixUI/Support/Palette.h"\n' >> "$tmp/VeltrixUI/CaptureGrid/Views/GridView.cpp"
printf '\n#include "VeltrixKit/Export/Exporter.h"\n' >> "$tmp/VeltrixUI/Support/Palette.h"
printf '#include "VeltrixUI/CaptureGrid/Layout.h"\n' >> "$tmp/VeltrixUI/Values/CellStatus.h"
refused "$tmp" \
  "VeltrixUI/Values/CellStatus.h:2: includes VeltrixUI/CaptureGrid/Layout.h of CaptureGrid, which reaches Values through its DEPS" \
  "VeltrixUI/CaptureGrid/Views/GridView.cpp:3: includes VeltrixUI/Support/Palette.h of Support, which CaptureGrid/Views does not name: add Support to the DEPS of veltrix_ui_area(CaptureGrid/Views) in VeltrixUI/CaptureGrid/CMakeLists.txt" \
  "VeltrixUI/Support/Palette.h:3: includes VeltrixKit/Export/Exporter.h of VeltrixKit_Export, which Support does not name: add VeltrixKit_Export"
sed -i '$d' "$tmp/VeltrixUI/CaptureGrid/Views/GridView.cpp"
sed -i '$d' "$tmp/VeltrixUI/Support/Palette.h"
sed -i '$d' "$tmp/VeltrixUI/Values/CellStatus.h"
"$src/scripts/check-layers" "$tmp" >/dev/null || { echo "the planted includes were not taken out"; exit 1; }

# A circle: the values naming the grid, which names the values through Support.
sed -i 's/DEPS VeltrixKit_Core/DEPS VeltrixKit_Core CaptureGrid/' "$tmp/VeltrixUI/Values/CMakeLists.txt"
refused "$tmp" "VeltrixUI/CaptureGrid/CMakeLists.txt: the DEPS go round a circle: CaptureGrid -> Support -> Values -> CaptureGrid"
printf 'veltrix_ui_area(Values DEPS VeltrixKit_Core)\n' > "$tmp/VeltrixUI/Values/CMakeLists.txt"

# Support's views naming the grid's models: no circle of DEPS, but one of the
# areas taken whole, the grid's models naming Support's.
sed -i 's/^  DEPS Support)$/  DEPS Support CaptureGrid)/' "$tmp/VeltrixUI/Support/CMakeLists.txt"
refused "$tmp" "VeltrixUI/CaptureGrid/CMakeLists.txt: the areas taken whole (models with their views) go round a circle: CaptureGrid -> Support -> CaptureGrid"
grep -qF "the DEPS go round" <<<"$out" && { echo "the views and models apart were taken for a circle"; exit 1; }
sed -i 's/^  DEPS Support CaptureGrid)$/  DEPS Support)/' "$tmp/VeltrixUI/Support/CMakeLists.txt"
"$src/scripts/check-layers" "$tmp" >/dev/null || { echo "the planted whole-area circle was not taken out"; exit 1; }

# A model naming a view, and a name that is neither an area nor a library.
sed -i 's/DEPS Support Values/DEPS Support Values Support\/Views Suport/' "$tmp/VeltrixUI/CaptureGrid/CMakeLists.txt"
refused "$tmp" "VeltrixUI/CaptureGrid/CMakeLists.txt: the model area CaptureGrid names the views Support/Views" \
  "VeltrixUI/CaptureGrid/CMakeLists.txt: CaptureGrid names Suport, which is no veltrix_ui_area and no library"
sed -i 's/DEPS Support Values Support\/Views Suport/DEPS Support Values ProjectStore/' "$tmp/VeltrixUI/CaptureGrid/CMakeLists.txt"

# The store's whole header: its own area and the tests' one header may
# include it; an area's file and a test may not.
mkdir -p "$tmp/VeltrixUI/ProjectStore" "$tmp/tests/support" "$tmp/tests/VeltrixUI"
printf 'veltrix_ui_area(ProjectStore DEPS Support)\n' > "$tmp/VeltrixUI/ProjectStore/CMakeLists.txt"
printf '#include "VeltrixUI/Support/Palette.h"\n' > "$tmp/VeltrixUI/ProjectStore/ProjectStore.h"
printf '#include "VeltrixUI/ProjectStore/ProjectStore.h"\n' > "$tmp/VeltrixUI/ProjectStore/ProjectStore.cpp"
printf '#include "VeltrixUI/ProjectStore/ProjectStore.h"\n' > "$tmp/tests/support/Store.h"
out=$("$src/scripts/check-layers" "$tmp") || { echo "$out"; echo "the store's own includes were refused"; exit 1; }
printf '#include "VeltrixUI/ProjectStore/ProjectStore.h"\n' >> "$tmp/VeltrixUI/CaptureGrid/Layout.h"
printf '#include "tests/support/Store.h"\n#include "VeltrixUI/ProjectStore/ProjectStore.h"\n' > "$tmp/tests/VeltrixUI/GridTests.cpp"
refused "$tmp" \
  "VeltrixUI/CaptureGrid/Layout.h:3: includes VeltrixUI/ProjectStore/ProjectStore.h, which only the store, the project window and the application include" \
  "tests/VeltrixUI/GridTests.cpp:2: includes VeltrixUI/ProjectStore/ProjectStore.h"
grep -qF "tests/support/Store.h:" <<<"$out" && { echo "the tests' own header was refused"; exit 1; }
grep -qF "VeltrixUI/ProjectStore/ProjectStore.cpp:" <<<"$out" && { echo "the store's own file was refused"; exit 1; }
# The application's tests: a file under tests/VeltrixUI/<area>/ includes what
# its binary links (its area, what the area and its veltrix_ui_test call name
# in DEPS, tests/support, the test helpers of an area the binary reaches).
rm "$tmp/tests/VeltrixUI/GridTests.cpp"
sed -i '$d' "$tmp/VeltrixUI/CaptureGrid/Layout.h"
mkdir -p "$tmp/tests/VeltrixUI/CaptureGrid" "$tmp/tests/VeltrixUI/Support"
cat > "$tmp/tests/CMakeLists.txt" <<'C'
veltrix_ui_test(Support)
veltrix_ui_test(CaptureGrid
  DEPS ProjectStore VeltrixKit_Capture veltrix_window_roles)
C
printf '#include "VeltrixUI/ProjectStore/ProjectStore.h"\n' > "$tmp/VeltrixUI/ProjectStore/FilesStore.h"
printf '#include "VeltrixUI/Support/Palette.h"\n' > "$tmp/tests/VeltrixUI/Support/PaletteFixture.h"
cat > "$tmp/tests/VeltrixUI/Support/PaletteTests.cpp" <<'H'
#include "VeltrixUI/Support/Views/Stepper.h"
#include "VeltrixUI/Values/CellStatus.h"
#include "tests/VeltrixUI/Support/PaletteFixture.h"
H
cat > "$tmp/tests/VeltrixUI/CaptureGrid/LayoutTests.cpp" <<'H'
#include "VeltrixUI/CaptureGrid/Layout.h"
#include "VeltrixUI/CaptureGrid/Views/GridView.h"
#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/ProjectStore/FilesStore.h"
#include "VeltrixKit/Records/CellRecord.h"
#include "VeltrixKit/Capture/Runner.h"
#include "tests/VeltrixUI/Support/PaletteFixture.h"
#include "tests/support/Store.h"
H
out=$("$src/scripts/check-layers" "$tmp") || { echo "$out"; echo "tests that keep to their binaries were refused"; exit 1; }
# Support's tests reach for the grid, its test helpers and an engine library
# neither Support nor its tests name; a test sits outside any area folder,
# another in a folder no binary builds.
cat >> "$tmp/tests/VeltrixUI/Support/PaletteTests.cpp" <<'H'
#include "VeltrixUI/CaptureGrid/Layout.h"
#include "tests/VeltrixUI/CaptureGrid/GridFixture.h"
#include "VeltrixKit/Export/Exporter.h"
#include "VeltrixApp/Application.h"
H
mkdir -p "$tmp/tests/VeltrixUI/Stray"
touch "$tmp/tests/VeltrixUI/Loose.cpp" "$tmp/tests/VeltrixUI/Stray/StrayTests.cpp"
refused "$tmp" \
  "tests/VeltrixUI/Support/PaletteTests.cpp:4: includes VeltrixUI/CaptureGrid/Layout.h, which the tests of Support do not link: add CaptureGrid to the DEPS of veltrix_ui_test(Support) in tests/CMakeLists.txt" \
  "tests/VeltrixUI/Support/PaletteTests.cpp:5: includes tests/VeltrixUI/CaptureGrid/GridFixture.h, which the tests of Support do not link" \
  "tests/VeltrixUI/Support/PaletteTests.cpp:6: includes VeltrixKit/Export/Exporter.h, which the tests of Support do not link: add VeltrixKit_Export" \
  "tests/VeltrixUI/Support/PaletteTests.cpp:7: includes VeltrixApp/Application.h, which the tests of Support do not link: add VeltrixAppParts" \
  "tests/VeltrixUI/Loose.cpp: is in no area folder of tests/VeltrixUI/" \
  "tests/VeltrixUI/Stray/StrayTests.cpp: tests/VeltrixUI/Stray has no veltrix_ui_test in tests/CMakeLists.txt"
grep -q "^tests/VeltrixUI/CaptureGrid/" <<<"$out" && { echo "the grid's tests were refused"; exit 1; }
# The whole application's tests include anything.
printf 'veltrix_ui_test(Support DEPS VeltrixAppParts)\nveltrix_ui_test(Stray)\n' >> "$tmp/tests/CMakeLists.txt"
sed -i '/^veltrix_ui_test(Support)$/d' "$tmp/tests/CMakeLists.txt"
rm "$tmp/tests/VeltrixUI/Loose.cpp"
"$src/scripts/check-layers" "$tmp" >/dev/null || { echo "the tests of the whole application were refused"; exit 1; }
exit 0
