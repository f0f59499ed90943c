#!/usr/bin/env bash
# Installs what is missing, builds Vadrel with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs the whole test suite. The suite starts and stops its own MariaDB and sshd. It also
# compiles the Release build of the program and the benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/check-format.sh
# Both builds treat a warning as an error. The sanitizer build links its test programs against
# shared libraries, so that each library is linked once.
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVADREL_SANITIZE=ON -DVADREL_BUILD_TESTS=ON \
    -DVADREL_SHARED_LIBS=ON -DVADREL_WERROR=ON
cmake --build build/asan
# What the README and bench/run.sh build in Release must compile as well: the program and the
# benchmarks. (The tests are built and run above.)
cmake -S . -B build/release-all -G Ninja -DCMAKE_BUILD_TYPE=Release -DVADREL_SANITIZE=OFF \
    -DVADREL_BUILD_TESTS=OFF -DVADREL_BUILD_BENCH=ON -DVADREL_WERROR=ON
cmake --build build/release-all
cd build/asan
ctest --output-on-failure --timeout 600 -j "$(nproc)" "$@"
