#!/usr/bin/env bash
# Installs everything the build and the tests need on a fresh Debian 12 machine.
# Safe to run again: apt and npm skip what is already there.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

pkgs=(build-essential cmake pkg-config clang libclang-rt-14-dev
      zlib1g-dev libxml2-dev libjpeg-dev libpng-dev libgif-dev
      libfreetype-dev libfontconfig-dev fontconfig fonts-liberation fonts-dejavu-core
      libgtest-dev googletest chromium)
# Node.js may come from elsewhere with npm bundled (Debian's npm then conflicts):
# only ask Debian for it when there is no node/npm at all.
command -v node >/dev/null 2>&1 || pkgs+=(nodejs)
command -v npm >/dev/null 2>&1 || pkgs+=(npm)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Play tests: the player, a browser driver and an independent SWF parser.
if [ -f "$here/tests/play/package.json" ]; then
  (cd "$here/tests/play" && { [ -d node_modules ] && npm ls --silent >/dev/null 2>&1 || npm install --no-audit --no-fund --silent; })
fi

# Ruffle's self-hosted files: the build puts them beside the program, and every
# HTML page the program writes gets a copy, so the page plays offline.
if [ -f "$here/resources/ruffle/package.json" ]; then
  (cd "$here/resources/ruffle" && { [ -f node_modules/@ruffle-rs/ruffle/ruffle.js ] || npm install --no-audit --no-fund --silent --no-package-lock; })
fi
