#!/usr/bin/env bash
# Installs what is missing, builds and runs every test; the exit code is the tests' result.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 LANG=C.UTF-8
cd "$root/build"
ctest --output-on-failure --parallel "$(nproc)"
