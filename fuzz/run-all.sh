#!/usr/bin/env bash
# Runs every fuzz target (or the ones named) over its seeds and dictionary, one
# process at a time, and prints executions and coverage per target.
#
#   fuzz/run-all.sh [-t SECONDS] [-n RUNS] [--fresh] [--smoke] [TARGET...]
#
#   -t SECONDS  time per target (default 60); -n RUNS stops a target after RUNS
#               executions instead (whichever comes first when both are given)
#   --fresh     start each scratch corpus from the seeds alone
#   --smoke     the CI check: every input of fuzz/regressions once, every seed,
#               then 2000 mutations from a fixed random seed, in a corpus of its
#               own; any finding fails the script
#   TARGET      e.g. fuzz_archive_zip (default: every folder under fuzz/seeds)
#
# The seeds are copied into fuzz/corpus-TARGET (ignored by git), so the checked-in
# seeds stay as they are; findings go to fuzz/corpus-artifacts/. build-fuzz is
# configured and built (only the fuzz targets) when a target binary is missing.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD

seconds=60
runs=
fresh=0
smoke=0
targets=()
while (($#)); do
    case $1 in
    -t) seconds=$2; shift 2 ;;
    -n) runs=$2; shift 2 ;;
    --fresh) fresh=1; shift ;;
    --smoke) smoke=1; shift ;;
    -h | --help) sed -n '2,18p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
    esac
done
if ((${#targets[@]} == 0)); then
    for dir in fuzz/seeds/*/; do targets+=("$(basename "$dir")"); done
fi

binary_of() {
    find build-fuzz/fuzz -type f -perm -u+x -name "$1" 2>/dev/null | head -n 1
}

missing=0
for target in "${targets[@]}"; do
    [[ -n $(binary_of "$target") ]] || missing=1
done
if ((missing)); then
    export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
    CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DQRB_FUZZ=ON -DQRB_CORE_ONLY=ON \
        -DQRB_BENCH=OFF >/dev/null || exit 1
    cmake --build build-fuzz --target qrb_fuzzers -j2 || exit 1
fi

mkdir -p fuzz/corpus-artifacts
# The info targets write each input to a file in the temporary folder, and readers
# look at the settings: both go to a scratch folder in memory, away from the user's.
scratch=$(mktemp -d /dev/shm/qrb-fuzz.XXXXXX 2>/dev/null || mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export TMPDIR=$scratch QUORBIS_HOME=$scratch
# Reader messages on stderr are not findings; Qt's debug output only slows the runs.
export QT_LOGGING_RULES='*.debug=false'
status=0
printf '%-26s %12s %9s %7s %7s %6s  %s\n' target executions exec/s cov ft corpus result
for target in "${targets[@]}"; do
    binary=$(binary_of "$target")
    if [[ -z $binary ]]; then
        printf '%-26s %s\n' "$target" "no binary"
        status=1
        continue
    fi
    corpus=fuzz/corpus-$target
    log=fuzz/corpus-artifacts/$target.log
    # The smoke check keeps away from the corpora of longer runs.
    ((smoke)) && corpus=$scratch/corpus-$target log=fuzz/corpus-artifacts/$target-smoke.log
    ((fresh)) && rm -rf "$corpus"
    mkdir -p "$corpus"
    [[ -d fuzz/seeds/$target ]] && cp -p fuzz/seeds/"$target"/* "$corpus"/
    options=(-print_final_stats=1 -artifact_prefix="$root/fuzz/corpus-artifacts/$target-")
    [[ -f fuzz/dict/$target.dict ]] && options+=(-dict="fuzz/dict/$target.dict")
    if ((smoke)); then
        options+=(-seed=1 -runs=2000 -max_total_time=60 -rss_limit_mb=512)
    else
        options+=(-max_total_time="$seconds")
        [[ -n $runs ]] && options+=(-runs="$runs")
    fi
    : >"$log"
    code=0
    # Inputs that once failed run once each (as seeds they would slow the mutations),
    # far below the default memory limit: a reader whose memory grows with the square
    # of its input fails here.
    if ((smoke)) && [[ -d fuzz/regressions/$target ]]; then
        "$binary" -rss_limit_mb=512 -timeout=60 fuzz/regressions/"$target"/* >>"$log" 2>&1
        code=$?
    fi
    ((code == 0)) && { "$binary" "${options[@]}" "$corpus" >>"$log" 2>&1; code=$?; }
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
    # The last status line holds the final coverage (cov), features (ft) and corpus size.
    line=$(grep -E '^#[0-9]+' "$log" | tail -n 1)
    cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$line")
    ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$line")
    corp=$(sed -n 's/.* corp: \([0-9]*\).*/\1/p' <<<"$line")
    result=ok
    if ((code != 0)); then
        result=$(grep -oE 'ERROR: (libFuzzer|AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer): [a-z-]+' "$log" |
            head -n 1 | sed 's/ERROR: //')
        [[ -z $result ]] && result="exit $code"
        result="$result (see $log)"
        status=1
    fi
    printf '%-26s %12s %9s %7s %7s %6s  %s\n' "$target" "${executions:-?}" "${speed:-?}" "${cov:-?}" "${ft:-?}" \
        "${corp:-?}" "$result"
done
exit $status
