#!/bin/sh
# Builds the libFuzzer targets of fuzz/ (the main build with -DVESK_FUZZ=ON,
# clang) into build-fuzz/ and runs
# each for a bounded time, two at a time at most.
#
# Usage: tools/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]
#   SECONDS_PER_TARGET  default 600
#   TARGET              experiment dialogue spacegroup map_file profile (default: all)
# Corpora and crash files go to build-fuzz/corpus/<target> and
# build-fuzz/findings/<target>; each fuzzer works in its own folder under /tmp.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD="$ROOT/build-fuzz"
SECONDS_EACH=${1:-600}
[ $# -gt 0 ] && shift
TARGETS=${*:-"experiment dialogue spacegroup map_file profile"}

# A build-fuzz/ configured from fuzz/ alone (as it once was) is configured afresh.
if grep -q "^CMAKE_HOME_DIRECTORY:INTERNAL=$ROOT/fuzz\$" "$BUILD/CMakeCache.txt" 2>/dev/null; then
  rm -rf "$BUILD/CMakeCache.txt" "$BUILD/CMakeFiles"
fi
CXX=clang++-14 cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Debug -DVESK_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
for t in $TARGETS; do cmake --build "$BUILD" --target "fuzz_$t" -j2; done

# Seeds: the example experiment with its maps and profiles, and hand-made inputs.
SEEDS="$BUILD/seeds"
if [ ! -f "$SEEDS/example/BENZENE.EXP" ]; then
  mkdir -p "$SEEDS/example"
  /usr/bin/python3 "$ROOT/tools/make_example.py" "$SEEDS/example" >/dev/null
fi
EX="$SEEDS/example"
SEP=$(printf '\n#####\n')
seed() {  # seed TARGET NAME: stdin becomes corpus/TARGET/NAME
  mkdir -p "$BUILD/corpus/$1"
  cat >"$BUILD/corpus/$1/$2"
}
joined() {  # the experiment, the separator and one or two further parts
  cat "$1"; printf '\n#####\n'; cat "$2"
  if [ $# -gt 2 ]; then printf '\n#####\n'; printf '%s' "$3"; fi
}
mkdir -p "$BUILD/corpus"
seed experiment benzene <"$EX/BENZENE.EXP"
head -c 1640 "$EX/BENZENE.EXP" | seed experiment benzene_cut
printf '     VERSION    6\r\nCRS1  SG SYMP 1\r\n' | seed experiment short_records
printf '%-80s\r\n%-80s\r\n%-80s\r\n%-80s\r\n' '     VERSION    6' ' EXPR NPHAS     4    1' \
  'CRS1   NATOM    2' 'CRS1  AT0001  FE+3      0.50000 0.1 0.2 0.3 0.01  FE1' | seed experiment type4
printf '@M\nrec.mac\n1 2 3/ x\n@Q\n@R\nrec.mac\nA 1.5 3/4 S30 1e3,,\n\t\x07 Q!comment\n' | seed dialogue macro
printf '\0001 2 3\n-1.5e-3 1/3 C60 T45\n/\n\n  ,,, word\n' | seed dialogue numbers
printf '\003%0300d\n' 7 | seed dialogue long_line
for s in 'P 1' 'P -1' 'P 21/c' 'P b c a' 'F d -3 m' 'R -3 m R' 'R 3 c' 'I 41/a m d' 'P 63/m m c' \
         'C 1 2/c 1' 'P 42/n b c' 'I a -3 d' 'P 6/m' 'A b a 2' 'P 4/n 21/m 2/m'; do
  printf '%s' "$s" | seed spacegroup "$(printf '%s' "$s" | tr ' /-' '_s-')"
done
for m in FOB FCL DEL; do joined "$EX/BENZENE.EXP" "$EX/BENZENE.$m" | seed map_file "benzene_$m"; done
joined "$EX/BENZENE.EXP" "$EX/BENZENE.FOB" "$(printf '3\nDELF\n')" | seed map_file benzene_choice
joined "$EX/BENZENE.EXP" "$EX/BENZENE.P01" | seed profile benzene_p01
joined "$EX/BENZENE.EXP" "$EX/BENZENE.P02" | seed profile benzene_p02
head -c 5000 "$EX/BENZENE.P02" >"$SEEDS/p02_cut"
joined "$EX/BENZENE.EXP" "$SEEDS/p02_cut" | seed profile benzene_p02_cut

# Two fuzzers at a time: the machine is shared.
run_one() {
  mkdir -p "$BUILD/findings/$1"
  # One child process at a time that keeps going after a finding, so that a
  # run lasts its whole time and collects every crash file it meets.
  "$BUILD/fuzz_$1" "$BUILD/corpus/$1" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 \
    -max_len=200000 -artifact_prefix="$BUILD/findings/$1/" -fork=1 -ignore_crashes=1 -ignore_timeouts=1 \
    -ignore_ooms=1 >"$BUILD/findings/$1.log" 2>&1 || true
  echo "fuzz_$1: $(grep -E '^#[0-9]+' "$BUILD/findings/$1.log" | tail -1)"
  echo "fuzz_$1: findings: $(ls "$BUILD/findings/$1" | wc -l)"
}
set -- $TARGETS
while [ $# -gt 0 ]; do
  a=$1; shift
  if [ $# -gt 0 ]; then
    b=$1; shift
    run_one "$a" & run_one "$b" & wait
  else
    run_one "$a"
  fi
done
