#!/usr/bin/env bash
# Builds the benchmarks in Release, starts a throwaway MariaDB and runs them:
#   - splitSqlStatements throughput on a generated 64 MB dump text;
#   - a 1,000,000-row table dumped through the raw stream and the INSERT batcher, side by side
#     with mariadb-dump on the same server: wall times, their ratio and both peak RSS figures;
#   - the ER diagram of 60 tables with 120 foreign keys: layout and scene build, and its metadata
#     load against the mariadb client sending the same statements on the same connection count;
#   - the query tab on the 1,000,000-row table: time from Run to the first page on screen against
#     the same paged statement through the mariadb client, and the memory held per page;
#   - the SQL editor on a 10 MB script: highlighting throughput and one keystroke's time.
# Usage: bench/run.sh [split] [dump] [er] [query] [highlight]   (no argument: every section)
# Environment: BENCH_ROWS (default 1000000), BENCH_ROUNDS (default 5), BENCH_ER_REPEATS
# (default 100), BENCH_QUERY_RUNS (default 200), BENCH_SCRIPT_MB (default 10), BUILD_DIR.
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
topics=" ${*:-split dump er query highlight} "
want() { [[ $topics == *" $1 "* ]]; }

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVADREL_BUILD_BENCH=ON \
    -DVADREL_BUILD_TESTS=OFF -DVADREL_SANITIZE=OFF >/dev/null
cmake --build "$build" --target bench_split_statements bench_dump_table \
    bench_er_diagram bench_query_page bench_highlight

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
    /usr/bin/time -f "%e" -o "$work/time" "$build/bench/bench_er_diagram" load "$port" "$user" \
        "$password" bench_erd "$er_repeats" >/dev/null
    cat "$work/time"
}
er_theirs() {
    /usr/bin/time -f "%e" -o "$work/time" mariadb --no-defaults -h127.0.0.1 -P"$port" \
        -u"$user" -p"$password" bench_erd <"$work/erd.sql" >/dev/null
    cat "$work/time"
}
er_ours >/dev/null
er_theirs >/dev/null # warm the server's dictionary caches for both
er_walls_ours=(); er_walls_theirs=()
for round in $(seq 1 "$rounds"); do
    if ((round % 2)); then
        a=$(er_ours); b=$(er_theirs)
    else
        b=$(er_theirs); a=$(er_ours)
    fi
    er_walls_ours+=("$a"); er_walls_theirs+=("$b")
    printf 'round %d: vadrel %5.2f s | mariadb %5.2f s\n' "$round" "$a" "$b"
done
a=$(median "${er_walls_ours[@]}"); b=$(median "${er_walls_theirs[@]}")
printf 'metadata load x%d, median wall time: vadrel %.2f s, mariadb %.2f s, ratio %.2f\n' \
    "$er_repeats" "$a" "$b" "$(echo "$a / $b" | bc -l)"
"$build/bench/bench_er_diagram" gui "$port" "$user" "$password" bench_erd
fi

if want query; then
echo "== query tab on $rows rows"
want dump || "$build/bench/bench_dump_table" setup "$port" "$user" "$password" bench "$rows"
query_runs=${BENCH_QUERY_RUNS:-50}
page_sql="SELECT * FROM bench_rows LIMIT 100 OFFSET 0;"
for _ in $(seq 1 100); do echo "$page_sql"; done >"$work/pages.sql"
client() {
    /usr/bin/time -f "%e" -o "$work/time" mariadb --no-defaults -h127.0.0.1 -P"$port" \
        -u"$user" -p"$password" bench "$@" >/dev/null
    cat "$work/time"
}
# The client as a user at a terminal runs it: one process for the statement (start, login, the
# page printed). And its cost inside an open session: a process sending the statement 100 times,
# less one sending it once, over the 99 statements more.
client_process_ms() { echo "$(client -e "$page_sql") * 1000" | bc -l; }
client_session_ms() {
    local many once
    many=$(client <"$work/pages.sql"); once=$(client -e "$page_sql")
    echo "($many - $once) * 1000 / 99" | bc -l
}
# Ours, in an open tab: Run pressed until the page is painted, the median of $query_runs runs;
# the page first travels the same connection as a USE of the tab's database.
tab_page_ms() {
    "$build/bench/bench_query_page" page "$port" "$user" "$password" bench bench_rows \
        "$query_runs" 20 >"$work/query.out" 2>/dev/null
    awk '/^first_page_ms/ { print $2 }' "$work/query.out"
}
client_session_ms >/dev/null # warm the server for both
q_ours=(); q_process=(); q_session=()
for round in $(seq 1 "$rounds"); do
    if ((round % 2)); then
        a=$(tab_page_ms); b=$(client_process_ms); c=$(client_session_ms)
    else
        c=$(client_session_ms); b=$(client_process_ms); a=$(tab_page_ms)
    fi
    q_ours+=("$a"); q_process+=("$b"); q_session+=("$c")
    printf 'round %d: query tab %.2f ms | mariadb process %.2f ms | in its session %.3f ms\n' \
        "$round" "$a" "$b" "$c"
done
a=$(median "${q_ours[@]}"); b=$(median "${q_process[@]}"); c=$(median "${q_session[@]}")
printf 'first page of SELECT * FROM bench_rows, medians: query tab %.2f ms; mariadb process %.2f ms (ratio %.2f); mariadb in an open session %.3f ms (ratio %.1f)\n' \
    "$a" "$b" "$(echo "$a / $b" | bc -l)" "$c" "$(echo "$a / $c" | bc -l)"
grep '^rss_kb' "$work/query.out"
fi

if want highlight; then
echo "== SQL editor on a ${BENCH_SCRIPT_MB:-10} MB script"
"$build/bench/bench_highlight" "${BENCH_SCRIPT_MB:-10}"
fi
