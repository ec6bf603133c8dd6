# shellcheck shell=bash
# Sourced by the checks' tests: `refused <tree> <what>…` runs the check
# (scripts/$check, check-layers unless set) on the tree, which must exit 1 and
# name each <what> (file:line, or a path); $src is the sourcing test's source
# root, $out what the check printed.
refused() {
  local tree=$1 status want
  shift
  set +e
  # shellcheck disable=SC2154
  out=$("$src/scripts/${check:-check-layers}" "$tree")
  status=$?
  set -e
  echo "$out"
  [ "$status" -eq 1 ] || { echo "expected exit 1, got $status"; exit 1; }
  for want in "$@"; do
    grep -qF -- "$want" <<<"$out" || { echo "not named: $want"; exit 1; }
  done
}
