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
bad=0
for f in "${files[@]}"; do
  if ! "$CLANG_FORMAT" --style=file --dry-run --Werror "$f" >/dev/null 2>&1; then
    echo "format: ${f#./} differs from .clang-format (run make format)"
    bad=1
  fi
done
exit $bad
