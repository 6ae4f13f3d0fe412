#!/usr/bin/env bash
# Soaks the program under the address, undefined and float-cast-overflow
# sanitizers: 1,000,000 headless frames for each of 20 seeds, and each run's
# peak memory no more than after 1,000 frames. The seeds are split into shares:
#   scripts/soak.sh [SHARE SHARES]    run share SHARE of SHARES (default: 1 1, all)
# SOAK_BUILD names the build folder (default build-soak), SOAK_FRAMES the length
# of the long runs, SOAK_JOBS how many run at once (default: one a core).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/jobs.sh

share=${1:-1}
shares=${2:-1}
frames=${SOAK_FRAMES:-1000000}
build=${SOAK_BUILD:-build-soak}
short=1000
# Peak memory moves by a few hundred KB from run to run (the sanitizers'
# bookkeeping); more than a byte kept a frame is beyond that.
slack_kb=1024

seeds=(0 1 7 99 1000 4660 9999 12345 20000 23456 30000 32767 32768 40000 45678 50000 54321 60000 65000 65535)

whole='^[0-9]+$'
jobs=${SOAK_JOBS:-$(nproc)}
if ! [[ $share =~ $whole && $shares =~ $whole && $frames =~ $whole && $jobs =~ $whole ]] || ((jobs < 1)) ||
    ((shares < 1 || shares > ${#seeds[@]} || share < 1 || share > shares || frames < short)); then
    echo "usage: scripts/soak.sh [SHARE SHARES]  (1 <= SHARE <= SHARES <= ${#seeds[@]}; SOAK_FRAMES >= $short)" >&2
    exit 2
fi
if ! [ -x /usr/bin/time ]; then
    echo "soak: /usr/bin/time is missing (the Debian package time: scripts/setup.sh)" >&2
    exit 1
fi

mine=()
for i in "${!seeds[@]}"; do
    if ((i % shares == share - 1)); then mine+=("${seeds[$i]}"); fi
done

# A folder of our own is configured lean; one that exists (the suite's
# sanitizer build) keeps its own settings.
if [ -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -G Ninja -DDEMO3D_SANITIZE=ON >/dev/null
else
    cmake -S . -B "$build" -G Ninja -DDEMO3D_SANITIZE=ON -DDEMO3D_TESTS=OFF -DDEMO3D_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target demo3d >/dev/null

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1

# One run: its peak memory in KB into $out/SEED-N.kb, or a report on why it failed.
run() {
    local seed=$1 n=$2
    local log="$out/$seed-$n.log"
    if ! /usr/bin/time -f %M -o "$out/$seed-$n.kb" "$build/demo3d" --backend headless --seed "$seed" \
        --frames "$n" --capture "final=$out/$seed-$n.png" >"$log" 2>&1; then
        echo "soak: seed $seed, $n frames failed:" >&2
        cat "$log" >&2
        return 1
    fi
    if ! [ -s "$out/$seed-$n.png" ]; then
        echo "soak: seed $seed, $n frames: no closing page captured" >&2
        return 1
    fi
}

soak() {
    local seed=$1 start=$SECONDS
    run "$seed" "$short" && run "$seed" "$frames" || return 1
    local little big
    little=$(tail -n 1 "$out/$seed-$short.kb")
    big=$(tail -n 1 "$out/$seed-$frames.kb")
    printf 'seed %5d: peak %6d KB after %d frames, %6d KB after %d, %d s\n' \
        "$seed" "$little" "$short" "$big" "$frames" $((SECONDS - start)) >"$out/$seed.result"
    if ((big > little + slack_kb)); then
        echo "soak: seed $seed: memory grows with the run: $little KB after $short frames, $big KB after $frames" >&2
        return 1
    fi
}

echo "soak share $share of $shares: seeds ${mine[*]}, $frames frames each, under the sanitizers"
start=$SECONDS
run_jobs "$jobs" soak "${mine[@]}"
for seed in "${mine[@]}"; do
    if [ -f "$out/$seed.result" ]; then cat "$out/$seed.result"; fi
done
if ((jobs_failed)); then
    echo "soak share $share of $shares: FAILED" >&2
    exit 1
fi
echo "soak share $share of $shares: ${#mine[@]} seeds x $frames frames, peak memory steady, $((SECONDS - start)) s"
