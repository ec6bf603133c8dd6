#!/usr/bin/env bash
# The application's launch as a user meets it, under Xvfb with fresh
# config, data and runtime folders: which windows open, the hand-over of a
# second launch, what Ctrl+Q remembers and the development switches.
#   launch-checks.sh <source folder> <build folder>
set -uo pipefail
source=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
for tool in xvfb-run xdotool; do
  command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 77; }
done
if [ -z "${VELTRIX_LAUNCH_INNER:-}" ]; then
  export VELTRIX_LAUNCH_INNER=1
  # Start the search for a free display at a number of our own, so that other
  # programs looking at the same moment rarely pick the same one. Without
  # -noreset the server resets when the last window program quits, and the
  # next launch can come while it does and find no display.
  exec "$source/scripts/with-xvfb" -a -n $((100 + $$ % 800)) -s "-screen 0 1280x1024x24 -noreset" -- "$0" "$source" "$build"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/veltrix-launch.XXXXXX")
pid=""
# What the program started from the home (the stand-in's apps lead sessions
# of their own) ends with it.
leftovers=$build/bin/test-leftovers
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; [ -x "$leftovers" ] && "$leftovers" end "$work"; rm -rf "$work"' EXIT
mkdir -p "$work/config" "$work/data" "$work/runtime" "$work/home"
chmod 700 "$work/runtime"
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/runtime HOME=$work/home
unset LUMENO_OPEN LUMENO_SCREEN LUMENO_RESTORE
cp -r "$source/SampleProject" "$work/SampleProject"
cd "$work"
app=$build/bin/Veltrix
defaults=$XDG_CONFIG_HOME/app.veltrix.Veltrix.json
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

titles() { xdotool search --onlyvisible --name '.' getwindowname %@ 2>/dev/null | sort; }
# A project window's title is its folder's name, then " — " and what it shows;
# the pattern keeps to ASCII, which xdotool's regular expressions read in
# every locale (under POSIX a "—" in it matches nothing).
project() { echo "^$1( .+)?\$"; }
# Each wait is on what the windows show, up to a minute: a loaded machine can take its time.
waitFor() {  # title, or a pattern of one
  local pattern=$1
  [ "${pattern#^}" = "$pattern" ] && pattern="^$1\$"
  for _ in $(seq 1 600); do
    xdotool search --onlyvisible --name "$pattern" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}
quit() {  # pid: Ctrl+Q in its front window
  local id
  id=$(xdotool search --onlyvisible --name "$2" | head -1)
  xdotool windowfocus --sync "$id" key ctrl+q
  for _ in $(seq 1 600); do kill -0 "$1" 2>/dev/null || { wait "$1"; return $?; }; sleep 0.1; done
  fail "Ctrl+Q did not quit"
  kill "$1"
}

"$app" & pid=$!
waitFor "Welcome to Veltrix" || fail "the first launch shows no welcome window: $(titles)"
quit $pid "Welcome to Veltrix"
grep -q '"ProjectsOpenAtQuit": \[\]' "$defaults" || fail "a quit without projects remembers: $(cat "$defaults")"

"$app" SampleProject & pid=$!
waitFor "$(project SampleProject)" || fail "no window titled SampleProject: $(titles)"
[ "$(titles | grep -cE "$(project SampleProject)")" = 1 ] || fail "more than one SampleProject window"
titles | grep -q "^Welcome to Veltrix$" && fail "the welcome window shows beside the project"
before=$(titles)
"$app" SampleProject/../SampleProject
status=$?
[ $status = 0 ] || fail "the second launch ended with $status"
sleep 0.5
[ "$(titles)" = "$before" ] || fail "the second launch changed the windows: $(titles)"
[ "$(pgrep -P $$ -x Veltrix | wc -l)" = 1 ] || fail "the second launch left a process"
quit $pid SampleProject
grep -q "\"$work/SampleProject\"" "$defaults" || fail "Ctrl+Q did not remember the project: $(cat "$defaults")"

"$app" & pid=$!
waitFor "$(project SampleProject)" || fail "the next launch did not reopen the project: $(titles)"
quit $pid SampleProject

python3 - "$defaults" <<'PY'
import json, sys
path = sys.argv[1]
data = json.load(open(path))
data["AtLaunch"] = "showWelcome"
json.dump(data, open(path, "w"))
PY
"$app" & pid=$!
waitFor "Welcome to Veltrix" || fail "with showWelcome no welcome window: $(titles)"
titles | grep -qE "$(project SampleProject)" && fail "with showWelcome the project reopened"
quit $pid "Welcome to Veltrix"

mkdir -p "$work/elsewhere" && cp -r "$source/SampleProject" "$work/elsewhere/Other"
LUMENO_OPEN=$work/elsewhere/Other "$app" & pid=$!
waitFor "$(project Other)" || fail "LUMENO_OPEN did not open its folder: $(titles)"
quit $pid Other

message=$(LUMENO_SCREEN=builtin "$app" 2>&1)
status=$?
[ $status != 0 ] || fail "LUMENO_SCREEN=builtin under Xvfb did not stop"
[ "$message" = "no built-in display: refusing to show a window" ] || fail "LUMENO_SCREEN=builtin said: $message"

[ $failures = 0 ] && echo "all launch checks passed"
exit $((failures > 0))
