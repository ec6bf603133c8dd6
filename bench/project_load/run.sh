#!/usr/bin/env bash
# Usage: bench/project_load/run.sh [build folder, default build]
set -euo pipefail
build="${1:-build}"
cmake --build "$build" --target project_load >/dev/null && "$build/bin/project_load"
