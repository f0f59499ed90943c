#!/usr/bin/env bash
# Installs what is missing, builds Vadrel with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs the whole test suite. The suite starts and stops its own MariaDB and sshd.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/check-format.sh
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVADREL_SANITIZE=ON -DVADREL_BUILD_TESTS=ON
cmake --build build/asan
cd build/asan
ctest --output-on-failure --timeout 600 -j "$(nproc)" "$@"
