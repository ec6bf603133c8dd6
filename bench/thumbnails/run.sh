#!/usr/bin/env bash
# Captures the sample once in a home and project of its own, times the
# thumbnails, then the launch of build/bin/Veltrix SampleProject to its window
# under Xvfb.
set -euo pipefail
source=$1
build=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/veltrix-bench-thumbnails.XXXXXX")
# The stand-in simulator keeps the apps a run launched going in sessions of
# their own: they are ended by the folder they were started from.
trap '[ -x "$build/bin/test-leftovers" ] && "$build/bin/test-leftovers" end "$work"; rm -rf "$work"' EXIT
export HOME="$work/home"
mkdir -p "$HOME"
cp -r "$source/SampleProject" "$work/project"
(cd "$source" && scripts/install-sample.sh >/dev/null)
"$build/bin/veltrix" run -p "$work/project" >/dev/null 2>&1
"$build/bin/thumbnails_bench" "$work/project"

if command -v xvfb-run >/dev/null && command -v xdotool >/dev/null; then
  VELTRIX_APP="$build/bin/Veltrix" PROJECT="$work/project" WORK="$work" "$source/scripts/with-xvfb" -a -- bash -c '
    times=()
    for round in 1 2 3 4 5; do
      fresh=$WORK/launch-$round
      mkdir -p "$fresh/config" "$fresh/data" "$fresh/runtime"
      chmod 700 "$fresh/runtime"
      start=$(date +%s%N)
      XDG_CONFIG_HOME=$fresh/config XDG_DATA_HOME=$fresh/data XDG_RUNTIME_DIR=$fresh/runtime "$VELTRIX_APP" "$PROJECT" &
      pid=$!
      until xdotool search --onlyvisible --name "^project\$" >/dev/null 2>&1; do sleep 0.005; done
      end=$(date +%s%N)
      kill $pid; wait $pid 2>/dev/null || true
      times+=($(( (end - start) / 1000000 )))
    done
    sorted=$(printf "%s\n" "${times[@]}" | sort -n | tr "\n" " ")
    median=$(printf "%s\n" "${times[@]}" | sort -n | sed -n 3p)
    echo "launch to window of Veltrix SampleProject under Xvfb: median ${median} ms of 5 (${sorted}ms; goal under 1000 ms)"
  '
else
  echo "xvfb-run or xdotool missing: launch to window not timed"
fi
