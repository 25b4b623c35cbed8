#!/usr/bin/env bash
# make bench: runs every benchmark binary built under bench/.
set -euo pipefail
BUILD=${1:-build}
found=0
for b in "$BUILD"/bin/bench_*; do
  [ -x "$b" ] || continue
  found=1
  echo "== $b"
  "$b"
done
[ "$found" = 1 ] || echo "bench: no benchmarks built"
