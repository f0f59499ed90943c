#!/usr/bin/env bash
# Configures Vadrel, tests and benchmarks included, as a subproject of another project and checks
# that the files it copies at configure time come from its own source folder.
#   subproject-configure.sh SOURCE_DIR
set -euo pipefail
src=$(realpath "$1")
out=$(mktemp -d "${TMPDIR:-/tmp}/vadrel-host.XXXXXX")
trap 'rm -rf "$out"' EXIT
if ! cmake -S "$src/tests/cmake/host" -B "$out" -G Ninja -DVADREL_SOURCE="$src" \
    -DVADREL_BUILD_TESTS=ON -DVADREL_BUILD_BENCH=ON >"$out/configure.log" 2>&1; then
    cat "$out/configure.log" >&2
    exit 1
fi
for copy in src/app tests/transfer tests/transfer/engine bench; do
    cmp "$src/src/transfer/engine/excel_to_json.py" "$out/vadrel/$copy/excel_to_json.py"
done
cmp "$src/src/qml/qmldir" "$out/vadrel/qml/Vadrel/qmldir"
echo "Vadrel configures as a subproject"
