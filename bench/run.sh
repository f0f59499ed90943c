#!/usr/bin/env bash
# Builds the benchmarks in Release, starts a throwaway MariaDB and runs them:
#   - splitSqlStatements throughput on a generated 64 MB dump text;
#   - a 1,000,000-row table dumped through the raw stream and the INSERT batcher, side by side
#     with mariadb-dump on the same server: wall times, their ratio and both peak RSS figures;
#   - the ER diagram of 60 tables with 120 foreign keys: layout and scene build, and its metadata
#     load against the mariadb client sending the same statements on the same connection count.
# Usage: bench/run.sh [split] [dump] [er]   (no argument: every section)
# Environment: BENCH_ROWS (default 1000000), BENCH_ROUNDS (default 5), BENCH_ER_REPEATS
# (default 100), BUILD_DIR.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${BUILD_DIR:-$root/build/bench-release}
rows=${BENCH_ROWS:-1000000}
rounds=${BENCH_ROUNDS:-5}
export VADREL_TEST_DB_USER=${VADREL_TEST_DB_USER:-vadrel}
export VADREL_TEST_DB_PASSWORD=${VADREL_TEST_DB_PASSWORD:-vadrel-Test-pw1}
export QT_LOGGING_RULES='*.debug=false' # the bridge's connection notes would mix with the figures
user=$VADREL_TEST_DB_USER
password=$VADREL_TEST_DB_PASSWORD
topics=" ${*:-split dump er} "
want() { [[ $topics == *" $1 "* ]]; }

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVADREL_BUILD_BENCH=ON \
    -DVADREL_BUILD_TESTS=OFF -DVADREL_SANITIZE=OFF >/dev/null
cmake --build "$build" --target bench_split_statements bench_dump_table \
    bench_er_diagram

work=$(mktemp -d "${TMPDIR:-/tmp}/vadrel-bench.XXXXXX")
cleanup() {
    "$root/scripts/test-mariadb.sh" stop "$work/db" >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
"$root/scripts/test-mariadb.sh" start "$work/db"
port=$(cat "$work/db/port")

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
minimum() { printf '%s\n' "$@" | sort -g | head -1; }
maximum() { printf '%s\n' "$@" | sort -g | tail -1; }

if want split; then
echo "== splitSqlStatements"
"$build/bench/bench_split_statements"
fi

if want dump; then
echo "== dump of $rows rows"
"$build/bench/bench_dump_table" setup "$port" "$user" "$password" bench "$rows"

# Each run writes a new file on a quiet disk: truncating the previous output or the write-back
# of an earlier run would otherwise stall whichever program comes next.
settle() {
    rm -f "$1"
    sync
}
floor() {
    /usr/bin/time -f "%e" -o "$work/time" "$build/bench/bench_dump_table" fetch "$port" "$user" \
        "$password" bench bench_rows >/dev/null
    cat "$work/time"
}
ours() {
    settle "$work/ours.sql"
    /usr/bin/time -f "%e %M %U %S" -o "$work/time" "$build/bench/bench_dump_table" dump \
        "$port" "$user" "$password" bench bench_rows "$work/ours.sql" >/dev/null
    cat "$work/time"
}
theirs() {
    settle "$work/theirs.sql"
    /usr/bin/time -f "%e %M %U %S" -o "$work/time" mariadb-dump --no-defaults \
        --skip-lock-tables -h127.0.0.1 -P"$port" -u"$user" -p"$password" bench bench_rows \
        >"$work/theirs.sql"
    cat "$work/time"
}

theirs >/dev/null # warms the server's buffer pool for both
walls_floor=(); walls_ours=(); walls_theirs=(); rss_ours=(); rss_theirs=(); cpu_ours=(); cpu_theirs=()
for round in $(seq 1 "$rounds"); do
    read -r t m u s < <(ours)
    walls_ours+=("$t"); rss_ours+=("$m"); cpu_ours+=("$(echo "$u + $s" | bc)")
    printf 'round %d: vadrel %5.2f s (cpu %4.2f s) %6.1f MB RSS | ' "$round" "$t" \
        "$(echo "$u + $s" | bc)" "$(echo "$m / 1024" | bc -l)"
    read -r t m u s < <(theirs)
    walls_theirs+=("$t"); rss_theirs+=("$m"); cpu_theirs+=("$(echo "$u + $s" | bc)")
    printf 'mariadb-dump %5.2f s (cpu %4.2f s) %6.1f MB RSS | ' "$t" "$(echo "$u + $s" | bc)" \
        "$(echo "$m / 1024" | bc -l)"
    t=$(floor)
    walls_floor+=("$t")
    printf 'fetch only %5.2f s\n' "$t"
done
printf 'files: vadrel %s bytes, mariadb-dump %s bytes\n' \
    "$(stat -c %s "$work/ours.sql")" "$(stat -c %s "$work/theirs.sql")"
for stat in median minimum; do
    a=$($stat "${walls_ours[@]}"); b=$($stat "${walls_theirs[@]}")
    printf '%s wall time: vadrel %.2f s, mariadb-dump %.2f s, ratio %.2f\n' "$stat" "$a" "$b" \
        "$(echo "$a / $b" | bc -l)"
done
printf 'median time the server takes to send the rows (fetch only): %.2f s\n' \
    "$(median "${walls_floor[@]}")"
printf 'median client cpu: vadrel %.2f s, mariadb-dump %.2f s\n' "$(median "${cpu_ours[@]}")" \
    "$(median "${cpu_theirs[@]}")"
printf 'peak RSS: vadrel %.1f MB, mariadb-dump %.1f MB\n' \
    "$(echo "$(maximum "${rss_ours[@]}") / 1024" | bc -l)" \
    "$(echo "$(maximum "${rss_theirs[@]}") / 1024" | bc -l)"
fi

if want er; then
echo "== ER diagram of 60 tables and 120 foreign keys"
er_repeats=${BENCH_ER_REPEATS:-100}
"$build/bench/bench_er_diagram" setup "$port" "$user" "$password" bench_erd
"$build/bench/bench_er_diagram" statements bench_erd >"$work/erd-once.sql"
for _ in $(seq 1 "$er_repeats"); do cat "$work/erd-once.sql"; done >"$work/erd.sql"
# Both sides: one process, one connection, the same two statements $er_repeats times, every row
# read (the client prints them, we build the diagram's model from them).
er_ours() {
    /usr/bin/time -f "%e %U %S" -o "$work/time" "$build/bench/bench_er_diagram" load "$port" "$user" \
        "$password" bench_erd "$er_repeats" >/dev/null
    cat "$work/time"
}
er_theirs() {
    /usr/bin/time -f "%e %U %S" -o "$work/time" mariadb --no-defaults -h127.0.0.1 -P"$port" \
        -u"$user" -p"$password" bench_erd <"$work/erd.sql" >/dev/null
    cat "$work/time"
}
er_ours >/dev/null
er_theirs >/dev/null # warm the server's dictionary caches for both
er_walls_ours=(); er_walls_theirs=(); er_ratios=(); er_cpu_ours=(); er_cpu_theirs=()
for round in $(seq 1 "$rounds"); do
    if ((round % 2)); then
        read -r a ua sa < <(er_ours); read -r b ub sb < <(er_theirs)
    else
        read -r b ub sb < <(er_theirs); read -r a ua sa < <(er_ours)
    fi
    er_walls_ours+=("$a"); er_walls_theirs+=("$b"); er_ratios+=("$(echo "$a / $b" | bc -l)")
    er_cpu_ours+=("$(echo "$ua + $sa" | bc)"); er_cpu_theirs+=("$(echo "$ub + $sb" | bc)")
    printf 'round %d: vadrel %5.2f s | mariadb %5.2f s\n' "$round" "$a" "$b"
done
a=$(median "${er_walls_ours[@]}"); b=$(median "${er_walls_theirs[@]}")
printf 'metadata load x%d, median wall time: vadrel %.2f s, mariadb %.2f s, ratio %.2f\n' \
    "$er_repeats" "$a" "$b" "$(echo "$a / $b" | bc -l)"
# Each round runs both back to back, so its own ratio shrugs off load that drifts between rounds.
printf 'median of the per-round ratios: %.2f\n' "$(median "${er_ratios[@]}")"
printf 'median client cpu: vadrel %.2f s, mariadb %.2f s\n' "$(median "${er_cpu_ours[@]}")" \
    "$(median "${er_cpu_theirs[@]}")"
"$build/bench/bench_er_diagram" gui "$port" "$user" "$password" bench_erd
fi
