#!/usr/bin/env bash
# make bench: runs every benchmark program built under bench/. It fails when none is built, when a
# program fails, or when a benchmark reports an error (a path that did not work is no result).
set -euo pipefail
BUILD=${1:-build}
found=0
out=$(mktemp)
trap 'rm -f "$out"' EXIT
for b in "$BUILD"/bin/bench_*; do
  [ -x "$b" ] || continue
  found=1
  echo "== $b"
  "$b" | tee "$out"
  if grep -q "ERROR OCCURRED" "$out"; then
    echo "bench: $b reported an error" >&2
    exit 1
  fi
done
if [ "$found" = 0 ]; then
  echo "bench: no benchmark programs in $BUILD/bin (is bench/ built?)" >&2
  exit 1
fi
