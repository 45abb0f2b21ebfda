#!/usr/bin/env bash
# Installs what is missing, builds everything, and runs every test: once in the
# normal build, once more (desktop program included) under AddressSanitizer and
# UBSan, and the threaded core and the window tests under ThreadSanitizer.
# Warnings are errors here; each stage prints its time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
export QT_QPA_PLATFORM=offscreen
# Compiler cache keyed on paths relative to the checkout, so any clone reuses it.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
# The engine's lock files in a folder of this run's own: a process of another run
# that died holding one of their locks cannot stall these tests.
FIREBIRD_LOCK=$(mktemp -d "${TMPDIR:-/tmp}/quorbis-test-lock.XXXXXX")
export FIREBIRD_LOCK
trap 'rm -rf "$FIREBIRD_LOCK"' EXIT

# stage NAME COMMAND... - runs COMMAND and prints how long it took (on stderr, so
# that a stage whose output is discarded still shows its time).
stage() {
  local name=$1 start=$SECONDS
  shift
  "$@"
  echo "== stage $name: $((SECONDS - start)) s" >&2
}

stage configure cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQRB_WERROR=ON >/dev/null
stage build cmake --build build
stage test ctest --test-dir build --output-on-failure -j2

# The whole program again, desktop and widget tests included (no benchmarks: they
# check nothing). QRB_CORE_ONLY is given since an older cache may hold it ON.
stage asan-configure cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQRB_SANITIZE=ON \
  -DQRB_CORE_ONLY=OFF -DQRB_WERROR=ON >/dev/null
stage asan-build cmake --build build-asan
stage asan-test ctest --test-dir build-asan --output-on-failure -j2

# ThreadSanitizer: the tests that run more than one thread, the window's included.
# Qt is not built for it: the project's own hand-overs through Qt's event queue are
# marked (shell/ThreadHandOff.h), and what Qt does inside itself is left out
# (ignore_noninstrumented_modules, in the tests' TSAN_OPTIONS). The desktop process
# tests stay out: they time the whole program's end, which TSan slows many times.
tsan_tests=(shell_tests catalogue_tests scanning_base_tests scanner_tests search_tests
  scanning_images_tests browser_tests scanning_chain_tests scanner_wizard_tests trayer_tests
  search_gui_tests output_gui_tests browser_duplicates_tests tools_gui_tests verify_tests)
stage tsan-configure cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQRB_TSAN=ON \
  -DQRB_CORE_ONLY=OFF -DQRB_WERROR=ON >/dev/null
stage tsan-build cmake --build build-tsan --target "${tsan_tests[@]}"
tsan_regex="^($(IFS='|'; echo "${tsan_tests[*]}"))\$"
# Without address-space randomisation: ThreadSanitizer's fixed memory layout now and
# then fails to map its shadow in a randomised one ("failed to allocate"), most
# often in the child processes the tests start.
no_aslr=()
if setarch "$(uname -m)" -R true 2>/dev/null; then no_aslr=(setarch "$(uname -m)" -R); fi
stage tsan-test "${no_aslr[@]}" ctest --test-dir build-tsan --output-on-failure -j2 -R "$tsan_regex"

# Fuzz targets (clang, libFuzzer), built without the tests: each runs over its
# checked-in seeds, then 2000 mutations from a fixed random seed; a crash, leak or
# timeout fails the tests (longer runs: fuzz/run-all.sh -t SECONDS).
CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DQRB_FUZZ=ON -DQRB_CORE_ONLY=ON -DQRB_BENCH=OFF >/dev/null
cmake --build build-fuzz --target qrb_fuzzers
bash fuzz/run-all.sh --smoke
