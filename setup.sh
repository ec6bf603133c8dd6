#!/usr/bin/env bash
# Installs what the build, the tests and the stand-ins need, then builds.
set -euo pipefail
cd "$(dirname "$0")"

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
mapfile -t PACKAGES < <(grep -v '^\s*\(#\|$\)' setup-packages.txt)
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${PACKAGES[@]}"

cmake -S . -B build -G Ninja
cmake --build build

# Post-build steps of the sample (installing Mossgate on the stand-in
# simulators) live in their own script so they can be re-run alone.
if [ -x scripts/install-sample.sh ]; then
  scripts/install-sample.sh
fi
