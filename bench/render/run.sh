#!/usr/bin/env bash
# Captures the sample once in a home and project of its own, then times the
# renders with the benchmark named third (render_bench when none is).
set -euo pipefail
source=$1
build=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/veltrix-bench-render.XXXXXX")
# The stand-in simulator keeps the apps a run launched going in sessions of
# their own: they are ended by the folder they were started from.
trap '[ -x "$build/bin/test-leftovers" ] && "$build/bin/test-leftovers" end "$work"; rm -rf "$work"' EXIT
export HOME="$work/home"
mkdir -p "$HOME"
cp -r "$source/SampleProject" "$work/project"
cp -r "$build/../SampleProject/Mossgate.app" "$work/project/" 2>/dev/null || true
(cd "$source" && scripts/install-sample.sh >/dev/null)
"$build/bin/veltrix" run -p "$work/project" >"$work/run.log" 2>&1 || { cat "$work/run.log" >&2; exit 1; }
"$build/bin/${3:-render_bench}" "$work/project"
