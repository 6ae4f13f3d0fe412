#!/usr/bin/env python3
# Checks that demo3d-windows.zip carries the notice of every object the link
# maps show linked into demo3d.exe and demo3d.scr: tests/app/windows/notices.py BUILD_WINDOWS_DIR
# A library built here from its Debian source: each copyright holder named in
# the sources of its members linked in. An object of a Debian package: that
# package's copyright file. demo3d's own: its licence.
import glob
import os
import re
import subprocess
import sys
import zipfile

win = os.path.abspath(sys.argv[1])
built = os.path.join(win, ".work", "cmake")
deps = os.path.join(win, ".work", "deps")
# The libraries built from their sources: where their objects and sources are.
SOURCES = {"libSDL2.a": ("sdl2", "libsdl2"), "libz.a": ("z", "zlib"), "libpng.a": ("png", "libpng1.6"),
           "libgif.a": ("gif", "giflib")}
HOLDER = re.compile(r"Copyright[ \t]*(?:\([Cc]\)|©)?[ \t]*([0-9][0-9, -]*)?([A-Z][^\"<\n]*)")


def normal(text):
    return " ".join(text.split()).lower()


with zipfile.ZipFile(os.path.join(win, "demo3d-windows.zip")) as z:
    notices = {name: z.read(name) for name in z.namelist()
               if name.startswith("demo3d/licenses/") or name == "demo3d/LICENSE.txt"}
texts = normal(" ".join(data.decode("utf-8", "replace") for data in notices.values()))

linked = set()  # (archive or object, member or "")
for program in ("demo3d.exe", "demo3d.scr"):
    with open(os.path.join(built, program + ".map"), encoding="utf-8", errors="replace") as f:
        lines = f.read().split("\n")
    members = lines[lines.index("Archive member included to satisfy reference by file (symbol)"):]
    for line in members:
        if line.startswith("Discarded input sections"):
            break
        m = re.match(r"^(\S+\.a)\(([^)]+)\)", line)
        if m:
            linked.add((os.path.normpath(os.path.join(built, m.group(1))), m.group(2)))
    for line in lines:
        m = re.match(r"^LOAD (\S+\.(?:o|obj|res))$", line)
        if m:
            linked.add((os.path.normpath(os.path.join(built, m.group(1))), ""))

problems = []
packages = {}


def owner(path):
    if path not in packages:
        found = subprocess.run(["dpkg", "-S", os.path.realpath(path)], capture_output=True, text=True)
        packages[path] = found.stdout.split(":")[0] if found.returncode == 0 else None
    return packages[path]


def sources_of(archive, member):
    objects, package = SOURCES[os.path.basename(archive)]
    source = [d for d in glob.glob(os.path.join(deps, "src", package + "-[0-9]*")) if os.path.isdir(d)][0]
    found = []
    for obj in glob.glob(os.path.join(deps, "obj", objects, "**", member), recursive=True):
        relative = os.path.relpath(obj, os.path.join(deps, "obj", objects))
        relative = re.sub(r"^CMakeFiles/[^/]+\.dir/", "", relative)
        relative = re.sub(r"\.obj$", "", relative)
        relative = re.sub(r"\.o$", ".c", relative)
        found.append(os.path.join(source, relative))
    return found


holders = 0
for archive, member in sorted(linked):
    name = archive + (f"({member})" if member else "")
    if archive.startswith(built + os.sep):
        if b"Copyright 2026 the demo3d developers" not in notices.get("demo3d/LICENSE.txt", b""):
            problems.append(f"{name}: demo3d's licence is not in the zip")
        continue
    if os.path.basename(archive) in SOURCES and archive.startswith(deps + os.sep):
        files = sources_of(archive, member)
        if not files or not all(os.path.isfile(f) for f in files):
            problems.append(f"{name}: its source is not found ({files})")
        for source in files:
            with open(source, encoding="utf-8", errors="replace") as f:
                for m in HOLDER.finditer(f.read()):
                    holder = m.group(2).strip().rstrip(".,;")
                    holders += 1
                    if normal(holder) not in texts:
                        problems.append(f"{name}: {os.path.basename(source)} names {holder!r}, whose notice is not in the zip")
        continue
    package = owner(archive)
    if not package:
        problems.append(f"{name}: neither built here nor from a Debian package")
        continue
    with open(f"/usr/share/doc/{package}/copyright", "rb") as f:
        copyright = f.read()
    if copyright not in notices.values():
        problems.append(f"{name}: the copyright file of {package} is not in the zip")

for p in sorted(set(problems)):
    print(p)
if problems:
    sys.exit(1)
print(f"the zip carries the notices of all {len(linked)} objects linked in ({holders} copyright lines in their sources)")
