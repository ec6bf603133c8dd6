#!/usr/bin/env bash
# Builds and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja
fi
cmake --build build
# Most of the suite's time is tests waiting on the stand-in simulator (its
# settle pauses and polls), not computing: twice as many tests as cores keep
# the cores busy.
ctest --test-dir build --output-on-failure -j "$((2 * $(nproc)))"
# Every C++ file keeps the code's layout, where the clang-format the tree is
# formatted with is installed (77: it is not, and the script said so).
status=0
scripts/check-format || status=$?
[ "$status" -eq 0 ] || [ "$status" -eq 77 ] || exit "$status"
