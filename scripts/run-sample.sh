#!/usr/bin/env bash
# Installs, builds and converts the bundled sample presentation.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/scripts/install-deps.sh"
bash "$here/scripts/build.sh"
mkdir -p "$here/out"
sample="$here/examples/shapes/shapes.vaz"
cp -r "$(dirname "$sample")/." "$here/out/"
"$here/build/app/vaz2swf" -f="$here/out/$(basename "$sample")" -o=shapes -t=s -l=en -m=none -g="$here/out/shapes.log"
echo "Movie written: $here/out/shapes.swf (run log: $here/out/shapes.log)"
