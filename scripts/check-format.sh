#!/usr/bin/env bash
# Fails, naming the files, when a C++ source of the repository differs from .clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "clang-format is not installed" >&2; exit 1; }
bad=$(git ls-files '*.cpp' '*.h' | while read -r f; do
    clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || echo "$f"
done)
if [ -n "$bad" ]; then
    echo "These files differ from .clang-format (run clang-format -i on them):" >&2
    echo "$bad" >&2
    exit 1
fi
