#!/usr/bin/env bash
# Builds every libFuzzer target (tests/fuzz/fuzz_*.cpp) with clang and AddressSanitizer into
# build-fuzz/ and runs each for a bounded time. Fails when any of them finds a crash, a leak or a
# timeout; the input that did it is kept in build-fuzz/artifacts/.
#   FUZZ_SECONDS  time per fuzzer (default 30)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${FUZZ_SECONDS:-30}"
build="$root/build-fuzz"

bash "$root/scripts/deps.sh"
packages=(clang libclang-rt-14-dev)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
fi

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja \
    -DPELMIX_FUZZ=ON -DPELMIX_SANITIZE=address -DCMAKE_BUILD_TYPE=RelWithDebInfo

fuzzers=()
for source in "$root"/tests/fuzz/fuzz_*.cpp; do
    fuzzers+=("$(basename "$source" .cpp)")
done
cmake --build "$build" --parallel "$(nproc)" --target "${fuzzers[@]}"

export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
failed=()
for name in "${fuzzers[@]}"; do
    corpus="$build/corpus/$name"
    artifacts="$build/artifacts/$name"
    mkdir -p "$corpus" "$artifacts"
    echo "== $name: ${seconds}s"
    if ! "$build/tests/fuzz/$name" "$corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -detect_leaks=1 -print_final_stats=1 -artifact_prefix="$artifacts/"; then
        failed+=("$name")
    fi
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "Fuzzers that failed: ${failed[*]}" >&2
    exit 1
fi
echo "All fuzzers ran clean."
