#!/usr/bin/env bash
# Installs what is missing, builds everything, and runs every test: once in the
# normal build, once more (core and qrb) under AddressSanitizer and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
export QT_QPA_PLATFORM=offscreen
# Compiler cache keyed on paths relative to the checkout, so any clone reuses it.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
(cd build && ctest --output-on-failure -j2)

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQRB_SANITIZE=ON -DQRB_CORE_ONLY=ON >/dev/null
cmake --build build-asan
(cd build-asan && ctest --output-on-failure -j2)

# Fuzz targets (clang, libFuzzer), built without the tests: each runs over its
# checked-in seeds, then 2000 mutations from a fixed random seed; a crash, leak or
# timeout fails the tests (longer runs: fuzz/run-all.sh -t SECONDS).
CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DQRB_FUZZ=ON -DQRB_CORE_ONLY=ON -DQRB_BENCH=OFF >/dev/null
cmake --build build-fuzz --target qrb_fuzzers
bash fuzz/run-all.sh --smoke
