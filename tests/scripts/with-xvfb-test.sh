#!/usr/bin/env bash
# scripts/with-xvfb must hand back the command's status only once the X
# server it ran under has ended, so the run's leftover check after the
# window scripts finds no server.
set -uo pipefail
src=$1
command -v xvfb-run >/dev/null || exit 77
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for round in 1 2 3; do
  "$src/scripts/with-xvfb" -a -n $((100 + $$ % 800)) -s "-screen 0 640x480x24 -noreset" -- \
    bash -c 'display=${DISPLAY#:}; tr -d " " <"/tmp/.X${display%%.*}-lock" >"$1"; exit 3' with-xvfb-test "$tmp/server"
  status=$?
  [ "$status" = 3 ] || { echo "round $round: the command's status 3 came back as $status"; exit 1; }
  server=$(cat "$tmp/server")
  [[ $server =~ ^[0-9]+$ ]] || { echo "round $round: the command found no server pid"; exit 1; }
  if stat=$(cat "/proc/$server/stat" 2>/dev/null); then
    state=${stat##*) }
    case ${state:0:1} in
      Z | X) ;;
      *) echo "round $round: the X server $server was still running when with-xvfb returned"; exit 1 ;;
    esac
  fi
done
set +e
"$src/scripts/with-xvfb" -a 2>/dev/null
[ $? = 2 ] || { echo "with-xvfb without a command did not refuse"; exit 1; }
echo "with-xvfb waits for its server"
