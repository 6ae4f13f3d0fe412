#!/usr/bin/env bash
# Checks every C++ file in git against .clang-format with Debian's
# clang-format 14: prints each file it would change, and fails if there is one.
#   scripts/check-format.sh          (clang-format-14 -i FILE... puts them right)
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang-format-14 >/dev/null; then
    echo "check-format: clang-format-14 is missing (scripts/setup.sh)" >&2
    exit 1
fi
# A different version formats some things differently: this one is the rule.
differ=$(git ls-files -z -- '*.cpp' '*.h' |
    xargs -0 -r -n 8 -P "$(nproc)" sh -c \
        'for f; do clang-format-14 --style=file --dry-run --Werror "$f" >/dev/null 2>&1 || echo "$f"; done' sh |
    sort)
if [ -n "$differ" ]; then
    echo "check-format: these files differ from .clang-format (clang-format 14):" >&2
    echo "$differ" >&2
    exit 1
fi
echo "check-format: every C++ file is formatted"
