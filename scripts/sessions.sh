#!/bin/sh
# Random user sessions on every simulated model, each model in a process of its own.
#   scripts/sessions.sh [seconds per model] [parallel jobs] [build dir]
# SESSIONS_PAGE=1 plays the sessions through the real window offscreen. SESSIONS_SEED fixes the seed (else each run draws one); SESSIONS_SKIP=writeLike,saveLoad leaves kinds of steps out; SESSIONS_MODELS="0xEB1C hart5" picks models. Each failing
# model prints its seed, its steps and their shortest replay; the log of each is in $out.
set -u
seconds=${1:-600}
jobs=${2:-2}
build=${3:-build}
out=${SESSIONS_OUT:-$(mktemp -d)}
mkdir -p "$out"
function=sessions
[ -n "${SESSIONS_PAGE:-}" ] && function=pageSessions
# -datatags lists the rows of every test function: only this function's, each model once.
models=${SESSIONS_MODELS:-$(QT_QPA_PLATFORM=offscreen "$build/tests/tst_sessions" -datatags $function 2>/dev/null |
    awk -v f=$function '$2 == f {print $3}')}
echo "logs in $out"
for model in $models; do echo "$model"; done |
    xargs -P "$jobs" -I{} sh -c "SESSIONS_SECONDS=$seconds SESSIONS_MODEL={} QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 \
        '$build/tests/tst_sessions' $function > '$out/{}.log' 2>&1; echo \"{}: exit \$?\""
grep -h -A40 'FAIL!' "$out"/*.log | grep -v '^QDEBUG\|^QWARN\|Loc:'
grep -h 'sessions clean' "$out"/*.log
