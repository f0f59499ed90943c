#!/usr/bin/env bash
# Installs what is missing, builds Vadrel with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs the whole test suite. The suite starts and stops its own MariaDB and sshd. It also
# compiles the Release build of the program and the benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/check-format.sh
# Both builds treat a warning as an error. The sanitizer build links its test programs against
# shared libraries, so that each library is linked once, and carries only the line tables that a
# sanitizer's report needs of the debug information: it compiles a good deal faster so.
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
    -DVADREL_SANITIZE=ON -DVADREL_BUILD_TESTS=ON -DVADREL_SHARED_LIBS=ON -DVADREL_WERROR=ON
cmake --build build/asan
# What the README and bench/run.sh build in Release must compile as well: the program and the
# benchmarks. (The tests are built and run above.) This build is only checked, never run, so each
# library is compiled as one source: its headers are then read and its templates built once.
cmake -S . -B build/release-all -G Ninja -DCMAKE_BUILD_TYPE=Release -DVADREL_SANITIZE=OFF \
    -DVADREL_BUILD_TESTS=OFF -DVADREL_BUILD_BENCH=ON -DVADREL_WERROR=ON \
    -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=0
cmake --build build/release-all
cd build/asan
ctest --output-on-failure --timeout 600 -j "$(nproc)" "$@"
