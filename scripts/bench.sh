#!/usr/bin/env bash
# make bench: every benchmark, then ONE table of the client's figures beside their references.
#
#   scripts/bench.sh [build]        BENCH_ROUNDS=N   paired runs per figure (default 5 for the
#                                                    Google Benchmark pairs and the processes)
#                                   BENCH_CPU_SECONDS=S  length of the CPU-at-rest window (60)
#                                   BENCH_README=1   also put the table into README.md
#                                   BENCH_TABLE_ONLY=1  only the table again from the last rows
#                                   BENCH_VERBOSE=1, BENCH_REST_PROFILE=DIR, BENCH_PSS_TRACE=S:
#                                   bench-processes' PSS per process, perf record of the
#                                   client at rest, PSS every 5 s while monitoring (stderr)
#
# 1. The Google Benchmark programs (bench/bench_*.cpp) run once each, their output kept in
#    <build>/bench/<name>.txt; a benchmark that reports an error fails the run.
# 2. Pairs of benchmarks of one program (client and reference, or after and before) are run
#    alternately BENCH_ROUNDS times, one process per run; the figure is the median of the runs.
# 3. bin/bench-files and bin/bench-processes measure their pairs themselves (bench/paired/) and
#    print ROW lines.
# The table goes to stdout and to <build>/bench/table.md, with the date, the core count and the
# load average (the machine is shared: ratios from one run are what counts).
set -euo pipefail
BUILD=${1:-build}
ROUNDS=${BENCH_ROUNDS:-5}
export BENCH_ROUNDS=$ROUNDS
OUT="$BUILD/bench"
mkdir -p "$OUT"
rows="$OUT/rows.tsv"
failed=0
if [ "${BENCH_TABLE_ONLY:-0}" != 1 ]; then
: >"$rows"

found=0
for b in "$BUILD"/bin/bench_*; do
  [ -x "$b" ] || continue
  found=1
  name=$(basename "$b")
  echo "== $name" >&2
  "$b" 2>&1 | tee "$OUT/$name.txt" >&2
  if grep -q "ERROR OCCURRED" "$OUT/$name.txt"; then
    echo "bench: $name reported an error" >&2
    failed=1
  fi
done
if [ "$found" = 0 ]; then
  echo "bench: no benchmark programs in $BUILD/bin (is bench/ built?)" >&2
  exit 1
fi

# Real time in ms of one benchmark (exact name) in one process of its own.
one_run() {
  local program=$1 name=$2
  "$BUILD/bin/$program" --benchmark_filter="^${name}(/iterations:[0-9]+)?\$" --benchmark_format=csv 2>/dev/null |
    awk -F, -v n="$name" '{ gsub(/"/, "", $1) } $1 == n || index($1, n "/iterations:") == 1 {
      t = $3; u = $5
      if (u == "ns") t /= 1e6; else if (u == "us") t /= 1e3; else if (u == "s") t *= 1e3
      printf "%.6f\n", t; found = 1 }
      END { if (!found) exit 1 }'
}
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) exit 1; print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
fig() { awk -v v="$1" 'BEGIN { if (v >= 100) printf "%.0f", v; else if (v >= 10) printf "%.1f", v; else if (v >= 1) printf "%.2f", v; else printf "%.3g", v }'; }

# pair <program> <client benchmark> <reference benchmark> <measure> <unit: ms|us> <goal> <how>
pair() {
  local program=$1 client=$2 reference=$3 measure=$4 unit=$5 goal=$6 how=$7
  local c="$OUT/pair-c.txt" r="$OUT/pair-r.txt" i
  : >"$c"; : >"$r"
  echo "== pairs: $measure" >&2
  for ((i = 0; i < ROUNDS; i++)); do
    if ((i % 2 == 0)); then
      one_run "$program" "$client" >>"$c" && one_run "$program" "$reference" >>"$r" || break
    else
      one_run "$program" "$reference" >>"$r" && one_run "$program" "$client" >>"$c" || break
    fi
  done
  if [ "$(wc -l <"$c")" != "$ROUNDS" ] || [ "$(wc -l <"$r")" != "$ROUNDS" ]; then
    printf 'FAIL\t%s\t%s or %s did not run\n' "$measure" "$client" "$reference" >>"$rows"
    return
  fi
  local cm rm scale=1
  [ "$unit" = us ] && scale=1000
  cm=$(median <"$c"); rm=$(median <"$r")
  printf 'ROW\t%s\t%s\t%s\t%s\t%s\t%s (median of %s paired runs)\n' "$measure" \
    "$(fig "$(awk -v v="$cm" -v s=$scale 'BEGIN { print v * s }')")" \
    "$(fig "$(awk -v v="$rm" -v s=$scale 'BEGIN { print v * s }')")" "$unit" "$goal" "$how" "$ROUNDS" >>"$rows"
}

[ -x "$BUILD/bin/bench_face" ] &&
  pair bench_face BM_FaceCheckAndLiveness BM_FullFrameCascade/0 "face check + liveness, 640x480 frame, one core" \
    ms "0.5;abs:10" "bench_face: CheckFace + CheckAll per frame of a noisy blink clip; reference: plain full-frame cascade (alt2, 1.1, 3 neighbours)"
[ -x "$BUILD/bin/bench_face" ] &&
  pair bench_face BM_FaceCheckAndLiveness BM_FullFrameCascade/80 "face check + liveness vs cascade with 80 px minimum" \
    ms - "as above; reference with a minimum face size of 80 px"
[ -x "$BUILD/bin/bench_face" ] &&
  pair bench_face BM_FaceCheckAndLivenessWholeSet BM_FullFrameCascade/0 "face check + liveness over the whole face fixture set" \
    ms "0.5;abs:10" "bench_face: as above on every subject, look and view of the face evaluation (4 frames each: the face searched for anew at every change)"
[ -x "$BUILD/bin/bench_window_titles" ] &&
  pair bench_window_titles BM_LookUpFromTheEventIndex BM_LookUpByWalkingTheTree "task-manager watch: one title lookup (after vs before)" \
    us - "bench_window_titles: event-fed index vs walking the window tree (40 windows)"
[ -x "$BUILD/bin/bench_store_open" ] &&
  pair bench_store_open BM_StoreStepAfterWarmUp BM_StoreStepCold "store step on the GUI thread (after vs before)" \
    ms - "bench_store_open: first read after the background open vs cold open with key derivation"

for p in bench-files bench-processes; do
  [ -x "$BUILD/bin/$p" ] || { printf 'FAIL\t%s\tnot built\n' "$p" >>"$rows"; continue; }
  echo "== $p" >&2
  "$BUILD/bin/$p" | tee "$OUT/$p.txt" | grep -E '^(ROW|FAIL)	' >>"$rows" || true
done
# What a low-end candidate laptop sees: the launch and CPU rows again with both programs (and the
# desktop they run on) on two cores.
if [ -x "$BUILD/bin/bench-processes" ] && command -v taskset >/dev/null && [ "$(nproc)" -gt 2 ]; then
  echo "== bench-processes on 2 cores" >&2
  BENCH_TWO_CORES=1 taskset -c 0,1 "$BUILD/bin/bench-processes" | tee "$OUT/bench-processes-2cores.txt" |
    grep -E '^(ROW|FAIL)	' >>"$rows" || true
fi

fi

# The table.
table="$OUT/table.md"
{
  echo "Run $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg), $ROUNDS paired runs per figure."
  echo
  echo "| Measure | Client | Reference | Ratio | Goal | Met | How measured |"
  echo "|---|---|---|---|---|---|---|"
  awk -F'\t' '
    $1 == "FAIL" { printf "| %s | failed | | | | no | %s |\n", $2, $3; next }
    $1 == "ROW" {
      # goal: "-", or goals joined by ";": a largest ratio ("1.3") or a largest figure ("abs:5")
      ratio = "-"; met = "-"; goal = "-"
      if ($4 != "-" && $4 + 0 > 0) ratio = sprintf("%.2f", $3 / $4)
      if ($6 != "-") {
        n = split($6, goals, ";"); goal = ""; met = "yes"
        for (g = 1; g <= n; g++) {
          limit = goals[g]; absolute = sub(/^abs:/, "", limit) || $4 == "-"
          if (absolute) { goal = goal (g > 1 ? ", " : "") "<= " limit " " $5; if ($3 + 0 > limit + 0) met = "no" }
          else if (ratio != "-") { goal = goal (g > 1 ? ", " : "") "<= " limit " x"; if ($3 / $4 > limit + 0) met = "no" }
        }
      }
      printf "| %s | %s %s | %s | %s | %s | %s | %s |\n", $2, $3, $5, ($4 == "-" ? "-" : $4 " " $5), ratio, goal, met, $7
    }' "$rows"
} >"$table"
echo
cat "$table"

if [ "${BENCH_README:-0}" = 1 ] && grep -q '<!-- bench-table -->' README.md; then
  awk -v t="$table" '
    /<!-- bench-table -->/ { print; while ((getline line < t) > 0) print line; skip = 1; next }
    /<!-- \/bench-table -->/ { skip = 0 }
    !skip' README.md >README.md.new && mv README.md.new README.md
  echo "bench: table written into README.md" >&2
fi
grep -q '^FAIL' "$rows" && failed=1
exit $failed
