#!/usr/bin/env bash
# Assembles the sample project the application carries: the checkout's
# SampleProject files with this build's Mossgate.app, its 24 captures made by
# `veltrix run` on the stand-in simulators under a home of its own, and the
# welcome window's fan: the listing template's framed iPhone pictures of
# Today, Garden and Plant, light, scaled to 548 pixels high.
#
#   assemble.sh <source root> <build folder> <sample_fan> <out folder>
#
# Everything is made beside the out folder and moved there whole at the end.
set -euo pipefail
source=$1
build=$2
fan=$3
out=$4

work=$build/carried-sample
stage=$work/Sample
rm -rf "$work"
mkdir -p "$work/home" "$stage"
cleanup() {
  # The simulators this step booted end with it, and the apps left running there.
  local xcrun=$build/standins/bin/xcrun listing rest object
  listing=$(HOME=$work/home "$xcrun" simctl list devices -j 2>/dev/null | tr '\n' ' ') || return 0
  rest=$listing
  while [[ $rest =~ \{([^{}]*)\} ]]; do
    object=${BASH_REMATCH[1]}
    rest=${rest#*"${BASH_REMATCH[0]}"}
    if [[ $object =~ \"state\"[[:space:]]*:[[:space:]]*\"Booted\" ]] &&
       [[ $object =~ \"udid\"[[:space:]]*:[[:space:]]*\"([0-9A-Fa-f-]+)\" ]]; then
      HOME=$work/home "$xcrun" simctl shutdown "${BASH_REMATCH[1]}" >/dev/null 2>&1 || true
    fi
  done
}
trap cleanup EXIT

cp "$source/SampleProject/project.json" "$stage/"
cp -R "$source/SampleProject/templates" "$stage/templates"
cp -R "$build/Mossgate.app" "$stage/Mossgate.app"

export HOME=$work/home LUMENO_TOOLS=$build/standins/bin
"$source/scripts/install-sample.sh" "$build" "$stage" >"$work/install.log"

# A run on a busy machine may leave a capture to the next run, which completes the set.
captured=""
for attempt in 1 2; do
  if "$build/bin/veltrix" run -p "$stage" >"$work/run-$attempt.log" 2>&1; then captured=1; break; fi
done
if [ -z "$captured" ]; then
  echo "The carried sample's captures failed:" >&2
  cat "$work/run-2.log" >&2
  exit 1
fi

"$build/bin/veltrix" render -p "$stage" -t listing --device iphone-6.9 --frame today --frame garden --frame plant \
  >"$work/render.log" 2>&1 || { cat "$work/render.log" >&2; exit 1; }
framed=$stage/captures/app-store.listing/en-US/iphone-6.9/light
mkdir -p "$stage/fan"
"$fan" "$framed/01-today.png" "$stage/fan/1-today.png" 548
"$fan" "$framed/02-garden.png" "$stage/fan/2-garden.png" 548
"$fan" "$framed/03-plant.png" "$stage/fan/3-plant.png" 548
# The framed set and the runs' locks stay out of the carried copy.
rm -rf "$stage/captures/app-store.listing" "$stage/captures/.lumeno"

rm -rf "$out"
mkdir -p "$(dirname "$out")"
mv "$stage" "$out"
