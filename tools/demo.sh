#!/usr/bin/env bash
# Installs what is missing, builds, and runs both programs on the bundled example.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/build.sh
echo "The example experiment comes with the map viewer; for now the pattern plotter starts and quits:"
mkdir -p build/example
printf 'X\n' > build/example/quit.txt
cat > build/example/DEMO.EXP.in <<'EOT'
EOT
/usr/bin/python3 - <<'PY'
recs = [("     VERSION", "    6"), ("      DESCR ", "  Demonstration experiment"), ("ZZZZZZZZZZZZ", "  Last EXP file record")]
with open("build/example/DEMO.EXP", "wb") as f:
    for k, d in recs:
        f.write((k.ljust(12) + d).ljust(80).encode() + b"\r\n")
PY
cd build/example && ../patview DEMO < quit.txt
