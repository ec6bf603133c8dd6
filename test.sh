#!/usr/bin/env bash
# Builds and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
if [ ! -f build/build.ninja ]; then
  WERROR=OFF
  if [ "${CI:-}" = "true" ]; then WERROR=ON; fi
  cmake -S . -B build -G Ninja -DVELTRIX_WERROR="$WERROR"
fi
cmake --build build
ctest --test-dir build --output-on-failure -j "$(nproc)"
