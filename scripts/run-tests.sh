#!/usr/bin/env bash
# Installs, builds and runs the whole test suite, then the unit tests once
# more under AddressSanitizer and UndefinedBehaviorSanitizer. Warnings are
# errors in both builds.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/scripts/install-deps.sh"
bash "$here/scripts/build.sh" -DVAZ_WERROR=ON
cd "${VAZ_BUILD_DIR:-$here/build}"
ctest --output-on-failure -j"$(nproc)"

# The play tests (Ruffle in a browser) are left out here: they check the
# movies, which the first run did already.
san="${VAZ_SANITIZE_BUILD_DIR:-$here/build-asan}"
VAZ_BUILD_DIR="$san" bash "$here/scripts/build.sh" -DVAZ_SANITIZE=ON -DVAZ_WERROR=ON
cd "$san"
ctest --output-on-failure -j"$(nproc)" -E '^(play_|e2e_|engine_play_|compiler_play|builddemo_|playmovie_)'
