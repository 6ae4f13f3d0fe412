#!/usr/bin/env bash
# Builds the fuzz targets (libFuzzer, address and undefined sanitizers, clang 14)
# in build-fuzz and runs each for SECONDS, from its seeds in fuzz/corpus:
#   scripts/fuzz.sh [SECONDS]            (default 60)
# FUZZ_TARGETS names some of them (e.g. "keys gif"); FUZZ_JOBS how many run at
# once (default: one a core). What a run finds is kept in build-fuzz/crashes.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source scripts/lib/jobs.sh

seconds=${1:-60}
targets=(${FUZZ_TARGETS:-options drawing keys gif})
jobs=${FUZZ_JOBS:-$(nproc)}
whole='^[0-9]+$'
if ! [[ $seconds =~ $whole && $jobs =~ $whole ]] || ((seconds < 1 || jobs < 1)); then
    echo "usage: scripts/fuzz.sh [SECONDS]  (FUZZ_JOBS a whole number, at least 1)" >&2
    exit 2
fi
for t in "${targets[@]}"; do
    if ! [ -d "fuzz/corpus/$t" ]; then
        echo "fuzz: no target '$t' (there are: $(ls fuzz/corpus | tr '\n' ' '))" >&2
        exit 2
    fi
done
if ! command -v clang++-14 >/dev/null; then
    echo "fuzz: clang++-14 is missing (clang-14 and libclang-rt-14-dev: scripts/setup.sh)" >&2
    exit 1
fi

build=$root/build-fuzz
CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -G Ninja -DDEMO3D_FUZZ=ON -DDEMO3D_TESTS=OFF \
    -DDEMO3D_BENCH=OFF >/dev/null
cmake --build "$build" --target "${targets[@]/%/_fuzz}"

# Each target runs in an empty folder of its own: the command line's target
# must leave it empty, since parsing opens nothing.
fuzz() {
    local t=$1
    local work=$build/run/$t corpus=$build/corpus/$t
    rm -rf "$work" "$build/$t.result"
    mkdir -p "$work" "$corpus" "$build/crashes"
    local extra=()
    if [ -f "fuzz/$t.dict" ]; then extra+=(-dict="$root/fuzz/$t.dict"); fi
    # Sequences of operations and of frames find most at full length from the start.
    case $t in drawing | gif) extra+=(-len_control=0 -max_len=1024) ;; esac
    local rc=0
    (cd "$work" && "$build/fuzz/${t}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$build/crashes/$t-" "${extra[@]}" \
        "$corpus" "$root/fuzz/corpus/$t") >"$build/$t.log" 2>&1 || rc=$?
    if ((rc != 0)); then
        echo "fuzz: $t failed (status $rc); its input is in $build/crashes:" >&2
        grep -E -A12 'ERROR|runtime error|deadly signal|timeout' "$build/$t.log" | head -n 40 >&2 || tail -n 30 "$build/$t.log" >&2
        return 1
    fi
    if [ -n "$(ls -A "$work")" ]; then
        echo "fuzz: $t left files behind in its folder: $(ls -A "$work" | head -n 5 | tr '\n' ' ')" >&2
        return 1
    fi
    local runs corpusline
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/$t.log")
    corpusline=$(grep -o 'corp: [0-9]*/[0-9a-zA-Z]*' "$build/$t.log" | tail -n 1)
    corpusline=${corpusline#corp: }
    printf '%-8s %9s runs in %s s, corpus %s inputs (%s)\n' "$t" "$runs" "$seconds" "${corpusline%/*}" "${corpusline#*/}" >"$build/$t.result"
}

echo "fuzzing ${targets[*]} for $seconds s each"
run_jobs "$jobs" fuzz "${targets[@]}"
for t in "${targets[@]}"; do
    if [ -f "$build/$t.result" ]; then cat "$build/$t.result"; fi
done
if ((jobs_failed)); then
    echo "fuzz: FAILED" >&2
    exit 1
fi
echo "fuzz: every target ran $seconds s without a fault"
