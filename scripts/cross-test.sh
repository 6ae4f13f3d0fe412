#!/usr/bin/env bash
# demo3d cross-built with Debian's cross compilers for the other processors
# Debian ships for, and run under qemu-user against this machine's build:
#   scripts/cross-test.sh [NATIVE_BUILD] [ARCH...]   (build; arm64 armhf i386 s390x)
# Each draws the golden set (scripts/lib/golden.sh), which must be byte for
# byte the native build's; arm64 (little-endian) and s390x (big-endian) also
# run the tests that exercise the code in-process. The window backend is built
# where SDL2 co-installs through multiarch. Builds go to build-cross/ARCH.
# A target whose compiler or qemu cannot be had is skipped, saying why; the
# status is 77 when every one was.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
native=${1:-build}
shift || true
case $native in /*) ;; *) native=$root/$native ;; esac
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(arm64 armhf i386 s390x)
[ -x "$native/demo3d" ] || { echo "cross: no $native/demo3d: build it first (scripts/build.sh)" >&2; exit 1; }

. scripts/lib/cross.sh
. scripts/lib/golden.sh
. scripts/lib/hostfont.sh
cores=$(nproc)
psf2cpp=$(host_psf2cpp "$root/build-cross/host")

# The suites of the code itself, where a processor's arithmetic and byte order
# show; the program they start runs under qemu too (build/demo3d-emulated).
# Left out: the ones that run it in real terminals, on X servers and
# compositors, or send it every signal (app_ending_tests): qemu-user keeps
# real-time signals, threads and address space of its own, which break tests
# that send, count or limit them, and emulated they would take most of the
# stage's time.
unit_targets=(geometry_tests render_tests scene_tests stars_tests pages_tests display_tests outputs_tests
    record_tests png_tests process_tests app_tests docs_tests terminal_unit_tests)
window_unit_targets=(window_damage_tests window_layout_tests)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
golden_make "$work/amd64" "$cores" "$native/demo3d"
count=$(find "$work/amd64" -type f | wc -l)

declare -A said
failed=0
ran=0
for arch in "${targets[@]}"; do
    start=$SECONDS
    triple=${cross_triple[$arch]:-}
    [ -n "$triple" ] || { echo "cross: no such target $arch (arm64, armhf, i386, s390x)" >&2; exit 2; }
    if ! cross_setup "$arch"; then
        said[$arch]="skipped: it cannot be set up here"
        continue
    fi
    qemu=qemu-${cross_qemu[$arch]}-static
    if ! command -v "$triple-g++" >/dev/null || ! command -v "$qemu" >/dev/null; then
        echo "cross $arch: $triple-g++ or $qemu is missing"
        said[$arch]="skipped: no cross compiler or qemu"
        continue
    fi
    build=$root/build-cross/$arch
    tests=OFF
    targets_built=(demo3d)
    if [ "$arch" = arm64 ] || [ "$arch" = s390x ]; then
        tests=ON
        targets_built+=("${unit_targets[@]}")
        [ "$cross_window" = ON ] && targets_built+=("${window_unit_targets[@]}")
    fi
    if ! cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/cross/$arch.cmake" \
        -DDEMO3D_SYSROOT="$cross_sysroot" -DDEMO3D_WINDOW="$cross_window" -DDEMO3D_PSF2CPP="$psf2cpp" \
        -DDEMO3D_WERROR=ON -DDEMO3D_TESTS=$tests -DDEMO3D_BENCH=OFF >"$work/$arch-configure.log" 2>&1 ||
        ! cmake --build "$build" -j "$cores" --target "${targets_built[@]}" >"$work/$arch-build.log" 2>&1; then
        tail -20 "$work/$arch-configure.log" "$work/$arch-build.log" 2>/dev/null
        said[$arch]="FAILED: it does not build"
        failed=1
        continue
    fi
    ran=$((ran + 1))
    built=$((SECONDS - start))
    loader=${cross_sysroot:-/}
    result="builds (window $cross_window) in ${built}s"
    set +e
    golden_make "$work/$arch" "$cores" "$qemu" -L "$loader" "$build/demo3d"
    made=$?
    set -e
    if [ $made -eq 0 ] && diff -r "$work/amd64" "$work/$arch" >"$work/$arch.diff"; then
        result+=", all $count files identical"
    else
        echo "cross $arch: differs from amd64:"
        grep -v '^[<>-]' "$work/$arch.diff" | head -20 || true
        result+=", FAILED: $(grep -c '^Binary files\|^Only in' "$work/$arch.diff" || true) of $count files differ"
        failed=1
    fi
    if [ $tests = ON ]; then
        if ctest --test-dir "$build" -j "$cores" -E _NOT_BUILT --output-on-failure \
            >"$work/$arch-tests.log" 2>&1; then
            result+=", its $(grep -o 'out of [0-9]*' "$work/$arch-tests.log" | tail -1 | cut -d' ' -f3) tests pass under qemu"
        else
            grep -E 'Failed|\*\*\*|tests passed' "$work/$arch-tests.log" | head -20
            result+=", FAILED: its tests under qemu"
            failed=1
        fi
    fi
    said[$arch]="$result, $((SECONDS - start))s in all"
done

echo
for arch in "${targets[@]}"; do echo "cross $arch: ${said[$arch]:-}"; done
if [ $failed -ne 0 ]; then
    echo "cross: FAILED" >&2
    exit 1
fi
if [ $ran -eq 0 ]; then
    echo "cross: SKIPPED, no target could be built and run here"
    exit 77
fi
echo "cross: ok"
