#!/usr/bin/env bash
# Plants known faults into a copy of the program, one at a time, builds it and runs CI's session
# entries against it: a plant is CAUGHT when some entry fails, MISSED when every entry passes.
#   scripts/mutants.sh [-j jobs] [-B build dir] [-R test regex] [-k] [-l] [plant ...]
# A plant is scripts/mutants/<name>.patch: a first line saying which fault it brings back, then a
# small diff of Source/ (git diff -U1); a new plant is one more such file. Without names every
# plant runs. The copy is the tree as it stands (tracked and new files, uncommitted changes too) in
# <build dir>/src, built in <build dir>/build (default build dir: build-mutants), so that each plant
# recompiles only what it changes; the working tree is never touched. ccache is used where present.
# -l lists the plants; -R runs other CTest entries (default '^tst_sessions', what CI runs of the checker).
# Exit status: 0 when every plant is caught; 1 when one is missed, no longer applies (STALE) or
# does not build; 2 when the copy without any plant cannot be built or already fails the entries
# (-k goes on then: a plant is caught only by an entry that passed without any plant).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
plants_dir="$root/scripts/mutants"

usage() {
    sed -n '2,13s/^# \{0,1\}//p' "$0" >&2
    exit 2
}

jobs=$(nproc)
build="$root/build-mutants"
regex='^tst_sessions'
list=0
keep=0
while getopts 'j:B:R:klh' option; do
    case $option in
    j) jobs=$OPTARG ;;
    B) build=$OPTARG ;;
    R) regex=$OPTARG ;;
    k) keep=1 ;;
    l) list=1 ;;
    *) usage ;;
    esac
done
shift $((OPTIND - 1))
[[ $jobs =~ ^[1-9][0-9]*$ ]] || usage

description() { head -n 1 "$1"; }

all=()
for patch in "$plants_dir"/*.patch; do
    [ -e "$patch" ] && all+=("$(basename "$patch" .patch)")
done
if [ $list -eq 1 ]; then
    for name in "${all[@]}"; do
        printf '%-24s %s\n' "$name" "$(description "$plants_dir/$name.patch")"
    done
    exit 0
fi
plants=("$@")
[ ${#plants[@]} -gt 0 ] || plants=("${all[@]}")
[ ${#plants[@]} -gt 0 ] || { echo "no plants in $plants_dir" >&2; exit 2; }
for name in "${plants[@]}"; do
    [ -f "$plants_dir/$name.patch" ] || { echo "no plant $name (scripts/mutants/$name.patch)" >&2; exit 2; }
done

git -C "$root" rev-parse --git-dir > /dev/null 2>&1 || { echo "$root is no git checkout" >&2; exit 2; }
mkdir -p "$build"
build="$(cd "$build" && pwd)"
# Inside the tree the build folder must be one git ignores, or the copy would take itself in.
case "$build/" in
"$root"/*)
    git -C "$root" check-ignore -q "$build" ||
        { echo "$build lies in the tree and is not ignored by git: choose another build folder" >&2; exit 2; }
    ;;
esac
src="$build/src"
bin="$build/build"
logs="$build/logs"
mkdir -p "$src" "$bin" "$logs"

# CI's environment for the tests: what scripts/test.sh exports, no hunt or replay settings of a
# developer's shell (each entry sets the rest itself).
while IFS= read -r name; do unset "$name"; done < <(compgen -e | grep -E '^(SESSIONS_|QTEST_)' || true)
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 LANG=C.UTF-8

# The copy follows the tree file by file: an unchanged file keeps its time stamp and is not rebuilt,
# and whatever an interrupted run left planted goes back.
echo "copying the tree into $src"
declare -A wanted=()
while IFS= read -r -d '' file; do
    [ -f "$root/$file" ] || continue
    wanted[$file]=1
    if ! cmp -s "$root/$file" "$src/$file"; then
        mkdir -p "$(dirname "$src/$file")"
        cp "$root/$file" "$src/$file"
    fi
done < <(git -C "$root" ls-files -z --cached --others --exclude-standard)
while IFS= read -r -d '' file; do
    [ -n "${wanted[${file#./}]:-}" ] || rm -f "$src/$file"
done < <(cd "$src" && find . -type f -print0)

if [ ! -f "$bin/CMakeCache.txt" ]; then
    launcher=()
    command -v ccache > /dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    cmake -S "$src" -B "$bin" -G Ninja "${launcher[@]}" > "$logs/configure.log" 2>&1 ||
        { cat "$logs/configure.log" >&2; exit 2; }
fi
# Only the programs of the chosen entries are built: each entry's program, as its add_test names it.
entries=$(cd "$bin" && ctest -N -R "$regex" | sed -n 's/^ *Test *#[0-9]*: //p')
[ -n "$entries" ] || { echo "no CTest entry matches $regex" >&2; exit 2; }
targets=()
while IFS= read -r target; do targets+=("$target"); done < <(
    cd "$bin" && find . -name CTestTestfile.cmake -exec cat {} + |
        awk -v entries="$entries" 'BEGIN {n = split(entries, list, "\n"); for (i = 1; i <= n; ++i) wanted[list[i]] = 1}
             match($0, /^add_test\((\[=\[)?[^] ]+/) {
                 name = substr($0, 10, RLENGTH - 9); sub(/^\[=\[/, "", name)
                 if (name in wanted && match($0, /"[^"]*"/)) print substr($0, RSTART + 1, RLENGTH - 2)
             }' | xargs -r -n 1 basename | sort -u)
[ ${#targets[@]} -gt 0 ] || { echo "no program found for the entries matching $regex" >&2; exit 2; }

# Builds the chosen programs and runs the entries; sets $failed to the failing entries.
failed=""
build_and_run() {
    local log=$1
    if ! cmake --build "$bin" -j "$jobs" --target "${targets[@]}" > "$log.build" 2>&1; then
        return 1
    fi
    (cd "$bin" && ctest -R "$regex" --parallel "$jobs" --output-on-failure) > "$log" 2>&1 || true
    failed=$(awk '/^The following tests FAILED:/ {listed = 1; next}
        listed && /^[[:space:]]+[0-9]+ - / {print $3}' "$log" | sort | tr '\n' ' ')
    grep -q 'tests passed' "$log" || [ -n "$failed" ] || failed="(ctest ran nothing: $log)"
    return 0
}

# Outside any repository: git apply patches the copy as plain files, never the tree around it.
apply() { (cd "$src" && GIT_CEILING_DIRECTORIES="$build" git apply "$@"); }

start=$SECONDS
echo "building ${targets[*]} without a plant ($jobs jobs)"
if ! build_and_run "$logs/unplanted.log"; then
    tail -n 30 "$logs/unplanted.log.build" >&2
    echo "the copy without a plant does not build (log: $logs/unplanted.log.build)" >&2
    exit 2
fi
unplanted_failed=$failed
if [ -n "$unplanted_failed" ]; then
    echo "without a plant these entries fail already: $unplanted_failed(log: $logs/unplanted.log)" >&2
    [ $keep -eq 1 ] || exit 2
    echo "going on: they do not count for any plant"
else
    echo "without a plant every entry passes ($((SECONDS - start)) s)"
fi

planted=""
trap '[ -z "$planted" ] || apply -R "$planted"' EXIT
results=()
status=0
for name in "${plants[@]}"; do
    patch="$plants_dir/$name.patch"
    log="$logs/$name.log"
    start=$SECONDS
    if ! apply --check "$patch" 2> "$log.apply"; then
        outcome=STALE
        detail="does not apply: $(head -n 1 "$log.apply")"
    else
        apply "$patch"
        planted=$patch
        if ! build_and_run "$log"; then
            outcome="NO BUILD"
            detail="log: $log.build"
        else
            fresh=""
            for entry in $failed; do
                [[ " $unplanted_failed" == *" $entry "* ]] || fresh+="$entry "
            done
            outcome=MISSED
            detail=""
            [ -z "$fresh" ] || { outcome=CAUGHT; detail=$fresh; }
        fi
        apply -R "$patch"
        planted=""
    fi
    [ "$outcome" = CAUGHT ] || status=1
    seconds=$((SECONDS - start))
    results+=("$(printf '%-24s %-8s %5d s  %s' "$name" "$outcome" "$seconds" "$detail" | sed 's/ *$//')")
    echo "${results[-1]}"
    echo "    $(description "$patch")"
    # The first check that failed, for the record.
    if [ "$outcome" = CAUGHT ]; then
        grep -m 1 -h 'FAIL!' "$log" | cut -c 1-300 | sed 's/^/    /' || true
    fi
done

echo
echo "plant                    outcome   time  failing entries"
printf '%s\n' "${results[@]}"
caught=$(printf '%s\n' "${results[@]}" | grep -c ' CAUGHT ' || true)
echo "$caught of ${#plants[@]} plants caught; logs in $logs"
exit $status
