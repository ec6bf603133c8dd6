#!/usr/bin/env bash
# scripts/check-format must refuse a changed line that breaks .clang-format,
# naming its file, and pass a change whose lines keep it, even in a file whose
# untouched lines do not.
set -euo pipefail
src=$1
command -v git-clang-format >/dev/null && command -v clang-format >/dev/null || exit 77
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/scripts"
cp "$src/scripts/check-format" "$tmp/scripts/"
cp "$src/.clang-format" "$tmp/"
cd "$tmp"
git init -q -b main
git config user.email check@example.invalid
git config user.name check
printf 'int  old( int a ){return a;}\n' > Old.cpp
git add -A
git commit -qm base
git checkout -qb work

printf 'int added(int a) { return a; }\n' >> Old.cpp
scripts/check-format || { echo "a change that keeps the layout was refused"; exit 1; }
git commit -qam formatted
scripts/check-format || { echo "a committed change that keeps the layout was refused"; exit 1; }

printf 'int  bad( int a ){return a;}\n' > New.cpp
git add New.cpp
set +e
out=$(scripts/check-format 2>&1)
status=$?
set -e
echo "$out"
[ "$status" -eq 1 ] || { echo "expected exit 1, got $status"; exit 1; }
grep -qF "New.cpp" <<<"$out" || { echo "New.cpp was not named"; exit 1; }
! grep -qF "Old.cpp" <<<"$out" || { echo "Old.cpp's untouched line was checked"; exit 1; }
