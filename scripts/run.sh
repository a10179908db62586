#!/usr/bin/env bash
# Installs what is missing, builds and starts HART Pelmix with the given arguments.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/build.sh"
exec "$root/build/hart-pelmix" "$@"
