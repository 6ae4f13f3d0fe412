#!/usr/bin/env bash
# Sets up, then runs everything that checks demo3d, stage by stage: the
# format and the layers' includes; the suite in a normal build, and the
# browser page, the Windows build (under wine) and the builds for arm64, armhf,
# i386 and s390x (under qemu) against it; the suite under
# the address, undefined and float-cast-overflow sanitizers, a 2000-frame
# headless run and one share of the soak; the suite without the optional parts (no SDL window), whose
# tests pass or skip; the suite in a plain Release build; the
# examples against an installed package, the Debian package itself and those
# for arm64 and armhf, the docs' pictures drawn again unchanged; every fuzz
# target for a minute.
# A stage that fails does not stop the others (one run shows every fault); a
# stage that needs one that did not pass is skipped. Each stage says how long
# it took as it ends, and a summary ends the run, which fails if a stage did.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

cores=$(nproc)
names=()
declare -A result seconds

duration() {
    local s=$1
    if ((s >= 60)); then printf '%dm %02ds' $((s / 60)) $((s % 60)); else printf '%ds' "$s"; fi
}

# stage NAME NEEDS COMMAND...: runs COMMAND as stage NAME unless the stage
# NEEDS ("-" for none) did not pass. COMMAND's status 77 is a skip.
stage() {
    local name=$1 needs=$2
    shift 2
    names+=("$name")
    local start=$SECONDS status=0
    if [[ $needs != - && ${result[$needs]:-} != passed ]]; then
        result[$name]=skipped
        seconds[$name]=0
        echo "== $name: skipped, $needs did not pass"
        return
    fi
    echo "== $name"
    # Not in a condition: there bash would ignore set -e inside the command.
    set +e
    (
        set -e
        "$@"
    )
    status=$?
    set -e
    case $status in
    0) result[$name]=passed ;;
    77) result[$name]=skipped ;;
    *) result[$name]=failed ;;
    esac
    seconds[$name]=$((SECONDS - start))
    echo "== $name: ${result[$name]} in $(duration "${seconds[$name]}")"
}

suite() { ctest --test-dir "$1" --output-on-failure -j "$cores"; }

# The stages run in subshells of their own: what they trap on EXIT is theirs.
web_page() {
    said=$(mktemp)
    trap 'rm -f "$said"' EXIT
    tests/web/run.sh build | tee "$said"
    if grep -q SKIPPED "$said"; then return 77; fi
}

# The Windows build under wine, against the Linux build.
windows_build() {
    said=$(mktemp)
    trap 'rm -f "$said"' EXIT
    tests/app/windows/run.sh build | tee "$said"
    if grep -q SKIPPED "$said"; then return 77; fi
}

sanitizer_suite() {
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 suite build-sanitize
}

sanitizer_run() {
    out=$(mktemp -d)
    trap 'rm -rf "$out"' EXIT
    build-sanitize/demo3d --backend headless --seed 4660 --frames 2000 \
        --capture title="$out/title.png" --capture 2000="$out/2000.png" --capture final="$out/final.png"
    echo "2000 headless frames under the sanitizers: ok"
}

# One share of five: the same commit always soaks the same seeds, so that a
# failure comes back when it is run again; commits spread over all of them.
soak_share() {
    local head share
    head=$(git rev-parse --verify -q HEAD 2>/dev/null || echo 0)
    share=$((16#${head:0:8} % 5 + 1))
    echo "soak: share $share of 5, from commit ${head:0:12}"
    SOAK_BUILD=build-sanitize scripts/soak.sh "$share" 5
}

# The packages for arm64 and armhf, cross-built.
package_arm() {
    scripts/package.sh build-package-arm64 arm64
    scripts/package.sh build-package-armhf armhf
}

pictures() {
    scripts/make-pictures.sh build >/dev/null
    git diff --exit-code --stat -- docs/pictures || {
        echo "docs/pictures differ from what the program draws" >&2
        return 1
    }
}

stage format - scripts/check-format.sh
stage layers - scripts/check-layers.sh

stage build - scripts/build.sh build
stage suite build suite build
stage web build web_page
stage windows build windows_build
stage cross build scripts/cross-test.sh build

stage build-sanitize - scripts/build.sh build-sanitize -DDEMO3D_SANITIZE=ON -DDEMO3D_BENCH=OFF
stage suite-sanitize build-sanitize sanitizer_suite
stage run-sanitize build-sanitize sanitizer_run
stage soak build-sanitize soak_share

# The fewest libraries: no window.
stage build-minimal - scripts/build.sh build-minimal -DDEMO3D_WINDOW=OFF -DDEMO3D_BENCH=OFF
stage suite-minimal build-minimal suite build-minimal

# What a user gets from a plain CMake build of the sources, optimised.
stage build-release - scripts/build.sh build-release -DCMAKE_BUILD_TYPE=Release
stage suite-release build-release suite build-release

stage examples build scripts/examples.sh build
stage package - scripts/package.sh build-package
stage package-arm - package_arm
stage pictures build pictures
stage fuzz - scripts/fuzz.sh 60

echo
printf '%-16s %9s  %s\n' stage time result
failed=0
for name in "${names[@]}"; do
    printf '%-16s %9s  %s\n' "$name" "$(duration "${seconds[$name]}")" "${result[$name]}"
    if [ "${result[$name]}" = failed ]; then failed=$((failed + 1)); fi
done
printf '%-16s %9s  %s\n' total "$(duration "$SECONDS")" "$( ((failed)) && echo "$failed failed" || echo passed)"
((failed == 0))
