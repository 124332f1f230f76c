#!/usr/bin/env bash
# Installs what is missing, builds, makes the bundled benzene example and runs
# both programs on it with the answers in examples/*-demo.txt. The plots are
# written as EPS and PostScript hardcopy and turned into PNG pictures in
# build/example/png/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/build.sh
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
) 2>&1 | tee "$out/session.log"
cd "$out"
for f in BZFOBS BZDELF; do
  gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=png16m -r150 -o "png/$f.png" "$f.EPS"
done
# The printer file holds one landscape page per plot.
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r80 -o png/patview-%d.png BENZENE.PS
for f in png/patview-*.png; do convert "$f" -rotate 90 "$f" 2>/dev/null; done
echo "Pictures: $(ls png | tr '\n' ' ')in $out/png"
echo "Maps: $out/BENZENE_FOBS.DN6, $out/BENZENE_DELF.DN6 (DSN6) and $out/BENZENE_DELF.ccp4 (CCP4/MRC)"
