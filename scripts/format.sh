#!/usr/bin/env bash
# The C++ sources against .clang-format: `format.sh` rewrites them, `format.sh --check [DIR]`
# lists every file that differs and fails (make test runs the check over the tree).
set -euo pipefail
mode=fix
if [ "${1:-}" = "--check" ]; then mode=check; shift; fi
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"
CLANG_FORMAT=${CLANG_FORMAT:-clang-format}
command -v "$CLANG_FORMAT" >/dev/null || { echo "format: $CLANG_FORMAT is not installed" >&2; exit 2; }
mapfile -d '' files < <(find . \( -path './build*' -o -path './.git' -o -path '*/fixture' \) -prune -o \
  -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
[ ${#files[@]} -gt 0 ] || { echo "format: no C++ sources under $root" >&2; exit 2; }
if [ "$mode" = fix ]; then
  "$CLANG_FORMAT" -i --style=file "${files[@]}"
  exit 0
fi
# One clang-format a file, side by side; a file that differs is named on stdout.
printf '%s\0' "${files[@]}" | CLANG_FORMAT=$CLANG_FORMAT xargs -0 -n 1 -P "$(nproc)" sh -c \
  '"$CLANG_FORMAT" --style=file --dry-run --Werror "$1" >/dev/null 2>&1 || echo "format: ${1#./} differs from .clang-format (run make format)"' _ \
  | sort > "${TMPDIR:-/tmp}/format.$$"
bad=$(wc -l < "${TMPDIR:-/tmp}/format.$$")
cat "${TMPDIR:-/tmp}/format.$$"; rm -f "${TMPDIR:-/tmp}/format.$$"
[ "$bad" -eq 0 ]
