#!/usr/bin/env bash
# Usage: bench/project_store/run.sh [build folder, default build]
set -euo pipefail
build="${1:-build}"
cmake --build "$build" --target project_store >/dev/null && "$build/bin/project_store"
