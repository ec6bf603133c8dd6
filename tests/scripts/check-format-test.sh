#!/usr/bin/env bash
# scripts/check-format must read the whole tree: refuse a file that breaks
# .clang-format, committed long ago or new and not yet added, naming it and
# no other, pass a tree whose files keep the layout, and skip, saying so,
# with a clang-format of another major version than the tree's.
set -euo pipefail
src=$1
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
set +e
out=$(scripts/check-format 2>&1)
status=$?
set -e
[ "$status" -ne 77 ] || { echo "$out"; exit 77; }  # no clang-format of the tree's version here
[ "$status" -eq 0 ] || { echo "$out"; echo "a tree that keeps the layout was refused"; exit 1; }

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

# Another major version than the tree's lays out some lines otherwise: the
# check says so and skips, and passes nothing as checked.
mkdir other
printf '#!/bin/sh\necho "Debian clang-format version 99.1.0"\n' > other/clang-format
chmod +x other/clang-format
printf 'int  bad( int a ){return a;}\n' > New.h
set +e
out=$(CLANG_FORMAT="$tmp/other/clang-format" scripts/check-format 2>&1)
status=$?
set -e
rm -r New.h other
[ "$status" -eq 77 ] || { echo "another major version gave $status, not 77"; exit 1; }
grep -qF "is version 99, but the tree is formatted with clang-format" <<<"$out" || { echo "no sentence: $out"; exit 1; }

printf 'Foo: [\n' >> .clang-format
set +e
scripts/check-format >/dev/null 2>&1
status=$?
set -e
[ "$status" -eq 2 ] || { echo "an unreadable .clang-format gave $status, not 2"; exit 1; }
