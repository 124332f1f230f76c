#!/usr/bin/env bash
# Installs what is missing, builds the two programs (not the tests and
# benchmarks: tools/check.sh builds those), makes the bundled benzene example
# and runs both programs on it with the answers in examples/*-demo.txt. The programs
# write the pictures themselves: the maps as PNG pictures (hardcopy option G),
# the pattern plots as one PDF file (option F) and, for the guide, as PNG
# pictures too; all of them are gathered in build/example/png/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
TARGETS="rhoview patview" bash tools/build.sh
out=build/example
rm -rf "$out" && mkdir -p "$out/png"
/usr/bin/python3 tools/make_example.py "$out" >"$out/make_example.log"
(
  cd "$out"
  echo "=== rhoview BENZENE < examples/rhoview-demo.txt"
  ../rhoview BENZENE <../../examples/rhoview-demo.txt
  echo
  echo "=== patview BENZENE < examples/patview-demo.txt"
  ../patview BENZENE <../../examples/patview-demo.txt
  echo
  echo "=== patview BENZENE < examples/patview-pictures-demo.txt"
  ../patview BENZENE <../../examples/patview-pictures-demo.txt
  echo
) 2>&1 | tee "$out/session.log"
cd "$out"
for f in BZFOBS BZDELF BZSHADED; do cp "$f.PNG" "png/$f.png"; done
for n in 1 2 3 4 5 6 7 8 9; do cp "PATVIEW$n.PNG" "png/patview-$n.png"; done
echo "Pictures: $(ls png | tr '\n' ' ')in $out/png; pattern plots: $out/BENZENE.PDF"
echo "Maps: $out/BENZENE_FOBS.DN6, $out/BENZENE_DELF.DN6 (DSN6) and $out/BENZENE_DELF.ccp4 (CCP4/MRC)"
