#!/usr/bin/env bash
# Runs every window test program N times while stress-ng keeps every core busy,
# and reports, per program, how many runs passed and which tests failed how often.
# A window test waits on its condition, never on the clock: they all pass here.
#
#   tools/soak.sh N [PROGRAM...]      (default N: 10; default: every window test program)
#
# Builds the programs first (in build/, or $SOAK_BUILD). The output of each failed
# run stays in $SOAK_BUILD/soak/PROGRAM-RUN.log. Exit status 1 when any run failed.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-10}
shift || true
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "usage: $0 N [PROGRAM...]" >&2; exit 2; }
programs=("$@")
if [ ${#programs[@]} -eq 0 ]; then
  # The test programs that drive widgets (qrb_gtest ... GUI), and the desktop program's.
  programs=(browser_tests browser_sound_help_tests browser_duplicates_tests search_gui_tests
    scanner_wizard_tests output_gui_tests tools_gui_tests trayer_tests help_tests
    translate_form_tests file_filter_tests desktop_process_tests app_shutdown_tests
    browser_server_tests library_window_tests)
fi
build=${SOAK_BUILD:-build}
command -v stress-ng >/dev/null || { echo "stress-ng is missing (tools/setup.sh installs it)" >&2; exit 2; }

export QT_QPA_PLATFORM=offscreen
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
[ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQRB_WERROR=ON >/dev/null
cmake --build "$build" --target "${programs[@]}"

FIREBIRD_LOCK=$(mktemp -d "${TMPDIR:-/tmp}/quorbis-soak-lock.XXXXXX")
export FIREBIRD_LOCK
logs="$build/soak"
rm -rf "$logs"
mkdir -p "$logs"

# The load: one CPU worker per core, for as long as the runs last.
stress-ng --cpu "$(nproc)" --timeout 0 --quiet &
stress=$!
trap 'kill "$stress" 2>/dev/null; wait "$stress" 2>/dev/null; rm -rf "$FIREBIRD_LOCK"' EXIT

failed_any=0
report=()
for program in "${programs[@]}"; do
  passed=0
  declare -A failures=()
  for ((run = 1; run <= runs; run++)); do
    log="$logs/$program-$run.log"
    if ctest --test-dir "$build" -R "^$program\$" --output-on-failure >"$log" 2>&1; then
      passed=$((passed + 1))
      rm -f "$log"
      continue
    fi
    failed_any=1
    names=$(sed -n 's/^\[  FAILED  \] \([^ ]*\.[^ ]*\).*/\1/p' "$log" | sort -u)
    # No failed test named: the program crashed or ran out of time.
    [ -n "$names" ] || names="(crash or timeout: $log)"
    while IFS= read -r name; do
      failures["$name"]=$((${failures["$name"]:-0} + 1))
    done <<<"$names"
    echo "$program run $run failed: $(echo "$names" | tr '\n' ' ')" >&2
  done
  report+=("$program: $passed of $runs passed")
  echo "$program: $passed of $runs passed" >&2
  for name in "${!failures[@]}"; do
    report+=("    ${failures[$name]} x $name")
  done
  unset failures
done

echo "== soak: $runs runs per program under stress-ng --cpu $(nproc)"
printf '%s\n' "${report[@]}"
exit "$failed_any"
