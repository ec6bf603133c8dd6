#!/usr/bin/env bash
# scripts/check-layers must refuse what it is there to refuse: in a copy of
# the areas' declarations, an include of an area the including one does not
# name, a model including a view and a folder no area builds are each named
# by file and line, with exit 1; the same tree without them passes.
set -euo pipefail
src=$1
# shellcheck source-path=SCRIPTDIR source=check-layers-refused.sh
. "$(dirname "$0")/check-layers-refused.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/VeltrixUI/Support/Views" "$tmp/VeltrixUI/Shell" "$tmp/VeltrixUI/Stray" "$tmp/bench/x"
cp "$src/VeltrixUI/CMakeLists.txt" "$tmp/VeltrixUI/"
for area in "$src"/VeltrixUI/*/CMakeLists.txt; do
  area=${area%/CMakeLists.txt}
  mkdir -p "$tmp/VeltrixUI/${area##*/}"
  cp "$area/CMakeLists.txt" "$tmp/VeltrixUI/${area##*/}/"
done
cat > "$tmp/VeltrixUI/Support/Fine.h" <<'H'
#include "VeltrixUI/Values/CellStatus.h"
#include "VeltrixUI/Support/Palette.h"
H
cat > "$tmp/VeltrixUI/Shell/Fine.cpp" <<'H'
#include "VeltrixUI/Support/Palette.h"
H
cat > "$tmp/bench/x/Bench.cpp" <<'H'
#include "VeltrixUI/Shell/Views/WindowRegistry.h"
H
"$src/scripts/check-layers" "$tmp" || { echo "a tree that keeps the DEPS was refused"; exit 1; }

printf '#include "VeltrixUI/ProjectWindow/ProjectWindowModel.h"\n' >> "$tmp/VeltrixUI/Support/Fine.h"
printf '\n#include "VeltrixUI/Support/Views/Stepper.h"\n' >> "$tmp/VeltrixUI/Shell/Fine.cpp"
printf '#include "VeltrixUI/Values/CellStatus.h"\n' > "$tmp/VeltrixUI/Stray/Loose.h"
refused "$tmp" "VeltrixUI/Support/Fine.h:3: " "VeltrixUI/Shell/Fine.cpp:3: " "VeltrixUI/Stray/Loose.h: "
rm -r "$tmp/VeltrixUI/Stray"
sed -i '$d' "$tmp/VeltrixUI/Support/Fine.h"
sed -i '$d' "$tmp/VeltrixUI/Shell/Fine.cpp"

# The whole store cast to a face: the project window may, a part handed the
# view state may not (a comment naming the cast is no cast).
mkdir -p "$tmp/VeltrixUI/ProjectWindow"
printf 'void f(ProjectStore& store) { filesOf(store).edit(); }\n' > "$tmp/VeltrixUI/ProjectWindow/Casts.cpp"
printf '// never runsOf(state.store())\n' >> "$tmp/VeltrixUI/Shell/Fine.cpp"
"$src/scripts/check-layers" "$tmp" || { echo "the project window's cast to a face was refused"; exit 1; }
printf 'void g(WindowState& state) { runsOf(state.store()).isIdle(); }\n' >> "$tmp/VeltrixUI/Shell/Fine.cpp"
refused "$tmp" "VeltrixUI/Shell/Fine.cpp:4: casts the whole store to a face"
sed -i '$d' "$tmp/VeltrixUI/Shell/Fine.cpp"
sed -i '$d' "$tmp/VeltrixUI/Shell/Fine.cpp"
rm "$tmp/VeltrixUI/ProjectWindow/Casts.cpp"

# The application's tests as the tree declares their binaries: the values'
# tests link the values alone, and the project window is refused them.
mkdir -p "$tmp/tests/VeltrixUI"
cp "$src/tests/CMakeLists.txt" "$tmp/tests/"
cp -r "$src/tests/VeltrixUI/Values" "$tmp/tests/VeltrixUI/"
"$src/scripts/check-layers" "$tmp" || { echo "the values' tests were refused"; exit 1; }
test=$(find "$tmp/tests/VeltrixUI/Values" -name '*Tests.cpp' | head -n 1)
printf '#include "VeltrixUI/ProjectWindow/Views/DetailColumn.h"\n' >> "$test"
refused "$tmp" "${test#"$tmp"/}:$(wc -l <"$test"): includes VeltrixUI/ProjectWindow/Views/DetailColumn.h, which the tests of Values do not link"
