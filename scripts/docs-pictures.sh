#!/usr/bin/env bash
# make docs-pictures: the README's pictures in docs/, taken by the headless demo (demo-run --docs):
# once with the environment check on (its window; on a machine that fails a check the start ends
# there) and once through the whole exam. Only the chosen stages are kept, 640 pixels wide.
set -uo pipefail
BUILD=${1:-build}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$ROOT/docs"
env -u DISPLAY DEMO_CHECK=1 DEMO_DOCS="$ROOT/docs" bash "$ROOT/scripts/demo.sh" "$BUILD" >/dev/null 2>&1
env -u DISPLAY DEMO_DOCS="$ROOT/docs" bash "$ROOT/scripts/demo.sh" "$BUILD"
rc=$?
ls -l "$ROOT/docs"/*.png
exit "$rc"
