#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the example need,
# only when some are missing. Needs root (or sudo) for apt-get.
set -euo pipefail
pkgs=(g++ cmake make pkg-config libgtest-dev libgmock-dev giza-dev
      ghostscript poppler-utils hp2xx xvfb xdotool imagemagick x11-utils
      python3 python3-numpy python3-gemmi gemmi-dev pymol)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" = 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" </dev/null >/dev/null
fi
