#!/usr/bin/env bash
# Captures the sample once in a home and project of its own, then times the
# export sheet over it offscreen.
set -euo pipefail
QT_QPA_PLATFORM=offscreen exec "$(dirname "$0")/../render/run.sh" "$1" "$2" export_sheet_bench
