#!/usr/bin/env bash
# Usage: bench/window/run.sh [build folder, default build]
set -euo pipefail
build="${1:-build}"
cmake --build "$build" --target window_bench >/dev/null && QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$build/bin/window_bench"
