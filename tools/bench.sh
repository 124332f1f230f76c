#!/usr/bin/env bash
# Builds the benchmarks (optimised) and prints every figure, each against the
# baseline it names, measured in the same run: first the in-process
# benchmarks of bench/, then whole-program runs of rhoview and patview on
# big inputs against cat of the same input.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
BUILD_DIR=build-bench BUILD_TYPE=Release bash tools/build.sh
for b in build-bench/*_bench; do
  [ -x "$b" ] || continue
  "$b"
done

# --- Whole-program runs ---
# What a user pays for a start: loading the programs and their libraries,
# the experiment, the map or profile file, the plot. Each job runs once to
# bring its files into the page cache, then RUNS times, alternately with cat
# of its input (build-bench/whole_run); the medians and their ratio are
# printed, elapsed and CPU time, with the page faults and the peak resident
# memory of one run.
RUNS=${RUNS:-21}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 tools/make_bench_inputs.py "$work"
printf 'Z\nB\nQ\n' >"$work/start.in"
printf 'Z\nB\nC 0.5 0.5 0.25\nS 10.5\nG 0.15\nN 16 %s\nP\nQ\n' "$(seq -s' ' -3 1.75 24)" >"$work/section.in"
printf 'Z\nB\nH 1\nP\n/\nA\n\nN\nX\n' >"$work/pattern.in"

# job LABEL GOAL EXPECT INPUT DIALOGUE PROGRAM [PLOT]: EXPECT is a line the
# run must print, PLOT a file it must write.
job() {
  local label=$1 goal=$2 expect=$3 input=$4 dialogue=$5 program=$6 plot=${7:-}
  rm -f "$work"/*.PS
  local out
  out=$(cd "$work" && "$program" BENCH <"$dialogue" 2>&1)
  if ! grep -qF -- "$expect" <<<"$out"; then
    echo "  $label: the run did not print \"$expect\"" >&2
    return 1
  fi
  if [ -n "$plot" ] && [ ! -s "$work/$plot" ]; then
    echo "  $label: the run wrote no $plot" >&2
    return 1
  fi
  build-bench/whole_run "$RUNS" "$work" "$dialogue" "$program" BENCH -- "$(command -v cat)" "$input" |
    awk -v l="$label" -v g="$goal" '{
      printf "  %-44s %6.1f ms  cat %5.1f ms  ratio %4.2f (goal <= %s)  CPU %5.1f ms  cat %4.1f ms  ratio %4.2f\n", l, $1, $3, $1 / $3, g, $2, $4, $2 / ($4 > 0 ? $4 : 0.001)
      printf "  %-44s page faults %d (cat %d), peak RSS %.1f MB (goal < 40)\n", "", $5, $6, $7 / 1024 }'
}

echo "whole-program runs: median of $RUNS after a warm-up, against cat of the input in the same run"
job "rhoview: read a 5,000,000-point map, quit" 2 "There were5000000 map elements stored" \
  BENCH.FOB "$work/start.in" "$PWD/build-bench/rhoview"
job "rhoview: 141x141 section, 16 levels, PS" 3 "There were5000000 map elements stored" \
  BENCH.FOB "$work/section.in" "$PWD/build-bench/rhoview" BENCH.PS
job "patview: 200,000-point histogram, P plot, PS" 3 "Reading histogram - please wait" \
  BENCH.P01 "$work/pattern.in" "$PWD/build-bench/patview" BENCH.PS
