#!/usr/bin/env bash
# Installs, builds and runs the whole test suite.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/scripts/install-deps.sh"
bash "$here/scripts/build.sh"
cd "${VAZ_BUILD_DIR:-$here/build}"
ctest --output-on-failure -j"$(nproc)"
