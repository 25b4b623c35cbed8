#!/usr/bin/env bash
# make soak: a long monitored exam on the e2e harness's private desktop (bench/paired/Soak.cpp):
# face monitoring every 1 s, screenshots every 1.5 s, a proctor's alert every 10 s, sampled every
# 10 s. Prints the table and the verdict; keeps <build>/soak/samples.tsv and, with gnuplot,
# <build>/soak/soak.png. Exit status 1 when descriptors or threads grow after the warm-up, the
# picture folder keeps files between uploads, or the exam stopped.
#
#   scripts/soak.sh [build]    SOAK_MINUTES=M (30)   SOAK_README=1: the table and the plot into
#                              README.md and docs/soak.png
set -euo pipefail
BUILD=${1:-build}
OUT="$BUILD/soak"
MINUTES=${SOAK_MINUTES:-30}
mkdir -p "$OUT"
rc=0
dbus-run-session -- "$BUILD/bin/soak-run" --minutes "$MINUTES" --out "$OUT" >"$OUT/table.md" 2>"$OUT/progress.log" || rc=$?
cat "$OUT/table.md"
[ "$rc" = 0 ] || tail -n 20 "$OUT/progress.log" >&2

# The plot: gnuplot from Debian, installed here (not needed by the build or the tests).
if ! command -v gnuplot >/dev/null 2>&1; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends gnuplot-nox >/dev/null 2>&1 ||
    echo "soak: gnuplot could not be installed; no plot" >&2
fi
if command -v gnuplot >/dev/null 2>&1 && [ -s "$OUT/samples.tsv" ]; then
  gnuplot <<GP || echo "soak: gnuplot failed; no plot" >&2
set terminal pngcairo size 1100,700 font "Sans,10"
set output "$OUT/soak.png"
set datafile separator "\t"
set key autotitle columnhead
set multiplot layout 2,2 title "Soak: $MINUTES min, monitoring 1 s, screenshots 1.5 s, alert 10 s"
set xlabel "minutes"
set ylabel "MB"
plot "$OUT/samples.tsv" using (\$1/60):(\$2/1024) with lines title "PSS of the process tree", "" using (\$1/60):(\$3/1024) with lines title "main process", "" using (\$1/60):(\$11/1024) with lines title "the page's renderer", "" using (\$1/60):(\$12/1024) with lines title "anonymous + shared memory of the tree", "" using (\$1/60):(\$13/1024) with lines title "the same, main process"
set ylabel "count"
plot "$OUT/samples.tsv" using (\$1/60):4 with lines title "open descriptors", "" using (\$1/60):5 with lines title "threads"
plot "$OUT/samples.tsv" using (\$1/60):6 with steps title "candidate pictures on disk"
set ylabel "kB"
plot "$OUT/samples.tsv" using (\$1/60):(\$7/1024) with lines title "logs"
unset multiplot
GP
  [ -s "$OUT/soak.png" ] && echo "soak: plot $OUT/soak.png"
fi

if [ "${SOAK_README:-0}" = 1 ] && [ "$rc" = 0 ]; then
  [ -s "$OUT/soak.png" ] && cp "$OUT/soak.png" docs/soak.png
  table=$(grep '^|' "$OUT/table.md")
  stamp="$(date -u '+%Y-%m-%d %H:%M') UTC, $(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg), $MINUTES minutes"
  python3 - "$stamp" "$table" <<'PY'
import re, sys
stamp, table = sys.argv[1], sys.argv[2]
text = open("README.md", encoding="utf-8").read()
block = "<!-- soak -->\n_" + stamp + "_\n\n" + table + "\n\n![The soak's samples](docs/soak.png)\n<!-- /soak -->"
text = re.sub(r"<!-- soak -->.*?<!-- /soak -->", lambda m: block, text, flags=re.S)
open("README.md", "w", encoding="utf-8").write(text)
PY
fi
exit "$rc"
