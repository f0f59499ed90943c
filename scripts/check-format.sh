#!/usr/bin/env bash
# Fails, naming the files, when a C++ source of the repository differs from .clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "clang-format is not installed" >&2; exit 1; }
# One run over all the files: starting clang-format once per file costs far more than the check.
status=0
report=$(git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror 2>&1 >/dev/null) \
    || status=$?
bad=$(sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' <<<"$report" \
    | sort -u)
if [ -n "$bad" ]; then
    echo "These files differ from .clang-format (run clang-format -i on them):" >&2
    echo "$bad" >&2
    exit 1
fi
if [ "$status" -ne 0 ]; then
    echo "$report" >&2
    exit 1
fi
