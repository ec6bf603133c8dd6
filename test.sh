#!/usr/bin/env bash
# Builds and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
if [ ! -f build/build.ninja ]; then
  WERROR=OFF
  DEBUG_INFO=ON
  if [ "${CI:-}" = "true" ]; then WERROR=ON; DEBUG_INFO=OFF; fi
  cmake -S . -B build -G Ninja -DVELTRIX_WERROR="$WERROR" -DVELTRIX_DEBUG_INFO="$DEBUG_INFO"
fi
cmake --build build
ctest --test-dir build --output-on-failure -j "$(nproc)"
