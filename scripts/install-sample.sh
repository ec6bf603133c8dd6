#!/usr/bin/env bash
# Installs Mossgate on the stand-in simulators that the sample project's
# device slots name, with the very commands `veltrix check` advises for a
# missing app. Tool output is only ever matched and passed on as arguments.
#
#   scripts/install-sample.sh [build folder] [project folder]
#
# By default the checkout's build/ and SampleProject/.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=${1:-$ROOT/build}
SAMPLE=${2:-$ROOT/SampleProject}
XCRUN="$BUILD/standins/bin/xcrun"
APP="$SAMPLE/Mossgate.app"
PROJECT="$SAMPLE/project.json"

if [ ! -x "$XCRUN" ]; then
  echo "The stand-in simulator tool is not built yet ($XCRUN), so Mossgate was not installed."
  exit 0
fi
if [ ! -f "$APP/Info.plist" ]; then
  echo "Mossgate.app is not built yet ($APP), so it was not installed."
  exit 0
fi

listing=$("$XCRUN" simctl list devices available -j)
flat=${listing//$'\n'/ }
project=$(tr '\n' ' ' < "$PROJECT")

# The simulator names of the slots, in file order.
names=()
rest=$project
while [[ $rest =~ \"simulator\"[[:space:]]*:[[:space:]]*\"([^\"]*)\" ]]; do
  names+=("${BASH_REMATCH[1]}")
  rest=${rest#*"${BASH_REMATCH[0]}"}
done

# The udids of the available simulators with this exact name.
udids_named() {
  local wanted=$1 rest=$flat object
  while [[ $rest =~ \{([^{}]*)\} ]]; do
    object=${BASH_REMATCH[1]}
    rest=${rest#*"${BASH_REMATCH[0]}"}
    if [[ $object =~ \"name\"[[:space:]]*:[[:space:]]*\"([^\"]*)\" ]] && [ "${BASH_REMATCH[1]}" = "$wanted" ] &&
       [[ $object =~ \"udid\"[[:space:]]*:[[:space:]]*\"([0-9A-Fa-f-]+)\" ]]; then
      echo "${BASH_REMATCH[1]}"
    fi
  done
}

failed=0
for name in "${names[@]}"; do
  mapfile -t udids < <(udids_named "$name")
  if [ "${#udids[@]}" -ne 1 ]; then
    echo "The sample's slot simulator \"$name\" matches ${#udids[@]} available simulators instead of one; Mossgate was not installed on it."
    failed=1
    continue
  fi
  udid=${udids[0]}
  if "$XCRUN" simctl bootstatus "$udid" -b >/dev/null && "$XCRUN" simctl install "$udid" "$APP"; then
    echo "Installed Mossgate on $name ($udid)."
  else
    echo "Installing Mossgate on $name ($udid) failed."
    failed=1
  fi
done
exit "$failed"
