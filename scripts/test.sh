#!/usr/bin/env bash
# Installs what is missing, builds Vadrel with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs the whole test suite. The suite starts and stops its own MariaDB and sshd. It also
# compiles the Release build with the tests and the benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/check-format.sh
# Both builds treat a warning as an error.
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVADREL_SANITIZE=ON -DVADREL_BUILD_TESTS=ON \
    -DVADREL_WERROR=ON
cmake --build build/asan
# Every other configuration the README and bench/run.sh build must compile as well: Release,
# with the tests and the benchmarks.
cmake -S . -B build/release-all -G Ninja -DCMAKE_BUILD_TYPE=Release -DVADREL_SANITIZE=OFF \
    -DVADREL_BUILD_TESTS=ON -DVADREL_BUILD_BENCH=ON -DVADREL_WERROR=ON
cmake --build build/release-all
cd build/asan
ctest --output-on-failure --timeout 600 -j "$(nproc)" "$@"
