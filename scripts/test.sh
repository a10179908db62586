#!/usr/bin/env bash
# Installs what is missing, builds and runs every test, then a bounded fuzzing run of the file
# store's and the frame codec's readers; the exit code is the tests' result.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 LANG=C.UTF-8

fuzz_status=0
FUZZ_SECONDS="${FUZZ_SECONDS:-30}" bash "$root/scripts/fuzz.sh" || fuzz_status=$?

cd "$root/build"
test_status=0
ctest --output-on-failure --parallel "$(nproc)" || test_status=$?
[ "$fuzz_status" -eq 0 ] || echo "The fuzzing run failed (see above)." >&2
[ "$test_status" -eq 0 ] && [ "$fuzz_status" -eq 0 ]
