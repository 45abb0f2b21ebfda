#!/usr/bin/env bash
# A 100 MB stored ZIP cut at random moments to random sizes while `qrb info`
# lists it, 30 times over: every run must end by itself with exit 0, never by a
# signal (a file shrinking under a mapped read raises SIGBUS).
# Usage: shrinking-zip.sh QRB [RUNS]
set -uo pipefail

qrb=$1
runs=${2:-30}

# In memory when there is room: the archive is copied afresh for every run.
base=${TMPDIR:-/tmp}
if [ -d /dev/shm ] && [ -w /dev/shm ] && [ "$(df -Pk /dev/shm | awk 'NR == 2 { print $4 }')" -gt 400000 ]; then
    base=/dev/shm
fi
work=$(mktemp -d "$base/qrb-shrink.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
export QUORBIS_HOME=$work/home
mkdir -p "$QUORBIS_HOME" "$work/parts"

# About 6 500 members, so the listing walks local headers all through the file.
head -c 100M /dev/urandom | split -b 16000 -a 4 - "$work/parts/m" || exit 1
(cd "$work" && zip -q -0 -r whole.zip parts) || exit 1
rm -rf "$work/parts"
size=$(stat -c %s "$work/whole.zip")

now_ms() { date +%s%3N; }
pause_ms() { sleep "$(($1 / 1000)).$(printf '%03d' $(($1 % 1000)))"; }

# How long an undisturbed run takes: the cuts fall anywhere within it.
start=$(now_ms)
"$qrb" info "$work/whole.zip" >"$work/full.txt" 2>"$work/err.txt" || { cat "$work/err.txt"; exit 1; }
span=$(($(now_ms) - start + 1))
full=$(wc -l <"$work/full.txt")

failed=0
shorter=0
for ((run = 1; run <= runs; run++)); do
    cp "$work/whole.zip" "$work/run.zip"
    "$qrb" info "$work/run.zip" >"$work/out.txt" 2>"$work/err.txt" &
    pid=$!
    # Three cuts, each to a random part of what is left, at random moments of the
    # run: the more cuts, the likelier one falls while the archive is read.
    cuts=""
    cut=$size
    elapsed=0
    for moment in $(for _ in 1 2 3; do echo $((RANDOM % span)); done | sort -n); do
        pause_ms $((moment - elapsed))
        elapsed=$moment
        cut=$(((RANDOM * 32768 + RANDOM) % (cut + 1)))
        truncate -s "$cut" "$work/run.zip"
        cuts="$cuts $cut@${moment}ms"
    done
    wait "$pid"
    status=$?
    if [ "$status" -ne 0 ]; then
        echo "run $run: cut to$cuts: exit status $status" >&2
        cat "$work/err.txt" >&2
        failed=$((failed + 1))
    fi
    [ "$(wc -l <"$work/out.txt")" -lt "$full" ] && shorter=$((shorter + 1))
done

echo "$runs runs over ${span} ms each, $shorter listed fewer members than the whole archive, $failed failed"
[ "$failed" -eq 0 ]
