#!/usr/bin/env bash
# scripts/check-format must read the whole tree: refuse a file that breaks
# .clang-format, committed long ago or new and not yet added, naming it and
# no other, and pass a tree whose files keep the layout.
set -euo pipefail
src=$1
command -v clang-format >/dev/null || exit 77
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/scripts"
cp "$src/scripts/check-format" "$tmp/scripts/"
cp "$src/.clang-format" "$tmp/"
cd "$tmp"
git init -q -b main
git config user.email check@example.invalid
git config user.name check
printf 'int kept(int a) { return a; }\n' > Kept.cpp
git add -A
git commit -qm base
scripts/check-format || { echo "a tree that keeps the layout was refused"; exit 1; }

refused() {  # what: the file scripts/check-format must name
  set +e
  out=$(scripts/check-format 2>&1)
  status=$?
  set -e
  echo "$out"
  [ "$status" -eq 1 ] || { echo "expected exit 1, got $status"; exit 1; }
  grep -qF "$1" <<<"$out" || { echo "$1 was not named"; exit 1; }
  ! grep -qF "Kept.cpp" <<<"$out" || { echo "Kept.cpp was named"; exit 1; }
}

printf 'int  old( int a ){return a;}\n' > Old.cpp
git add Old.cpp
git commit -qm old
refused Old.cpp
git rm -q Old.cpp
git commit -qm gone

printf 'int  bad( int a ){return a;}\n' > New.h
refused New.h
rm New.h
scripts/check-format || { echo "the tree once more as it was was refused"; exit 1; }

printf 'Foo: [\n' >> .clang-format
set +e
scripts/check-format >/dev/null 2>&1
status=$?
set -e
[ "$status" -eq 2 ] || { echo "an unreadable .clang-format gave $status, not 2"; exit 1; }
