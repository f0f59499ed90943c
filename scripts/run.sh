#!/usr/bin/env bash
# Installs what is missing, builds Vadrel (Release) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVADREL_BUILD_TESTS=OFF
cmake --build build/release
exec build/release/src/app/vadrel "$@"
