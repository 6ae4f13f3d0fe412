#!/usr/bin/env bash
# Builds the browser page with Debian's emscripten: scripts/build-web.sh [DIR]
# (default build-web). DIR/site/ is the page, all of it and nothing else, ready
# to copy to any static host; DIR/tree/ is the build tree. zlib, libpng and
# giflib come from their Debian sources, built with emcc, so the page writes the
# same files the program does. The icons are cut from a frame of the native
# program: $DEMO3D_NATIVE, or one built here without its optional parts.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=${1:-build-web}
case $out in /*) ;; *) out=$root/$out ;; esac
work=$out/tree
site=$out/site
deps=$work/deps
prefix=$deps/prefix

die() { echo "build-web: $*" >&2; exit 1; }
command -v emcc >/dev/null || die "emcc not found: install emscripten (scripts/setup.sh)"
command -v dpkg-source >/dev/null || die "dpkg-source not found: install dpkg-dev (scripts/setup.sh)"
command -v brotli >/dev/null || die "brotli not found: install brotli (scripts/setup.sh)"
[ -x /usr/bin/convert ] || die "ImageMagick's convert not found: install imagemagick (scripts/setup.sh)"
# Debian's emscripten finds its JavaScript modules there.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

# shellcheck source=scripts/lib/debsources.sh
. scripts/lib/debsources.sh
build_debian_libraries emcc emar

# shellcheck source=scripts/lib/hostfont.sh
. scripts/lib/hostfont.sh
psf2cpp=$(host_psf2cpp "$work/host")

# Size first: the page is fetched by every visitor.
emcmake cmake -S . -B "$work/cmake" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel \
  -DCMAKE_CXX_FLAGS_MINSIZEREL="-Oz -flto -DNDEBUG" -DCMAKE_EXE_LINKER_FLAGS=-flto \
  -DDEMO3D_TESTS=OFF -DDEMO3D_BENCH=OFF -DDEMO3D_PSF2CPP="$psf2cpp" \
  "${library_flags[@]}" >/dev/null
cmake --build "$work/cmake" -j "$(nproc)" --target demo3d

# The icons: the desktop icon's frame, at the sizes a browser and a phone ask for.
# shellcheck source=scripts/lib/native.sh
. scripts/lib/native.sh
native=$(native_program "$work/native")
rm -rf "$work/icons"
desktop/make-icons.sh "$native" "$work/icons" 48 180 192 512
# A phone may cut its home-screen icon to any shape: this one keeps the frame
# inside the middle 80% circle that every shape leaves, on the frame's black.
/usr/bin/convert "$work/icons/demo3d-512.png" -resize 288x288 -background black -gravity center -extent 512x512 \
  -strip "$work/icons/demo3d-maskable-512.png"

# The site is made beside the old one and then put in its place.
rm -rf "$site.new" "$site.old"
python3 - "$work/cmake" web "$work/icons" "$site.new" <<'PY'
import hashlib, json, os, shutil, sys
built, page, icons, site = sys.argv[1:]
os.makedirs(site)
def digest(data):
    return hashlib.sha256(data).hexdigest()[:12]
def write(name, data):
    with open(os.path.join(site, name), 'wb') as f:
        f.write(data)
def read(folder, name):
    with open(os.path.join(folder, name), 'rb') as f:
        return f.read()
def replace_once(text, old, new):
    if text.count(old) != 1:
        sys.exit(f'build-web: index.html should name {old} once')
    return text.replace(old, new)

# The program's files carry their content's hash: a host may keep them for ever.
names = {}
for name in ('demo3d.js', 'demo3d.wasm'):
    data = read(built, name)
    stem, ext = os.path.splitext(name)
    names[name] = f'{stem}.{digest(data)}{ext}'
    write(names[name], data)
html = read(built, 'index.html').decode()
html = replace_once(html, 'src="demo3d.js"', f'src="{names["demo3d.js"]}"')
html = replace_once(html, 'data-wasm="demo3d.wasm"', f'data-wasm="{names["demo3d.wasm"]}"')
write('index.html', html.encode())
for size in (48, 180, 192, 512):
    write(f'icon-{size}.png', read(icons, f'demo3d-{size}.png'))
write('icon-maskable-512.png', read(icons, 'demo3d-maskable-512.png'))
write('manifest.webmanifest', read(page, 'manifest.webmanifest'))

# The service worker keeps this build's files; a new build is a new version.
files = sorted(os.listdir(site))
version = digest(b''.join(read(site, n) for n in files))
worker = f'const version = {json.dumps(version)};\nconst files = {json.dumps(["./"] + files)};\n'
write('sw.js', worker.encode() + read(page, 'sw.js'))
PY
# Precompressed beside the originals, as static hosts serve them.
for file in "$site.new"/*; do
  case $file in *.png) continue ;; esac
  gzip -9 -n -k "$file"
  brotli -q 11 -k "$file"
done
if [ -d "$site" ]; then mv "$site" "$site.old"; fi
mv "$site.new" "$site"
rm -rf "$site.old"
echo "build-web: $site/"
