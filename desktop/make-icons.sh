#!/usr/bin/env bash
# The icon: a frame of the demo itself, a square of it around a near cube and
# scaled to each size. desktop/make-icons.sh DEMO3D OUTDIR [SIZE...] (48 128 256)
set -euo pipefail
demo3d=$1
out=$2
shift 2
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(48 128 256)
mkdir -p "$out"
frame="$out/frame.png"
"$demo3d" --backend headless --seed 4660 --frames 450 --capture "450=$frame"
# The real ImageMagick, not a stand-in that may come first on PATH.
convert=/usr/bin/convert
for size in "${sizes[@]}"; do
    "$convert" "$frame" -crop 200x200+245+160 +repage -filter Box -resize "${size}x${size}" \
        -define png:exclude-chunks=date,time -strip "$out/demo3d-$size.png"
done
rm -f "$frame"
