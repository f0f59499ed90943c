#!/usr/bin/env bash
# Builds the benchmarks in Release, starts a throwaway MariaDB and runs them:
#   - splitSqlStatements throughput on a generated 64 MB dump text;
#   - a 1,000,000-row table dumped through the raw stream and the INSERT batcher, side by side
#     with mariadb-dump on the same server: wall times, their ratio and both peak RSS figures.
# Environment: BENCH_ROWS (default 1000000), BENCH_ROUNDS (default 3), BUILD_DIR.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${BUILD_DIR:-$root/build/bench-release}
rows=${BENCH_ROWS:-1000000}
rounds=${BENCH_ROUNDS:-3}
export VADREL_TEST_DB_USER=${VADREL_TEST_DB_USER:-vadrel}
export VADREL_TEST_DB_PASSWORD=${VADREL_TEST_DB_PASSWORD:-vadrel-Test-pw1}
user=$VADREL_TEST_DB_USER
password=$VADREL_TEST_DB_PASSWORD

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVADREL_BUILD_BENCH=ON \
    -DVADREL_BUILD_TESTS=OFF -DVADREL_SANITIZE=OFF >/dev/null
cmake --build "$build" --target bench_split_statements bench_dump_table

work=$(mktemp -d "${TMPDIR:-/tmp}/vadrel-bench.XXXXXX")
cleanup() {
    "$root/scripts/test-mariadb.sh" stop "$work/db" >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
"$root/scripts/test-mariadb.sh" start "$work/db"
port=$(cat "$work/db/port")

echo "== splitSqlStatements"
"$build/bench/bench_split_statements"

echo "== dump of $rows rows"
"$build/bench/bench_dump_table" setup "$port" "$user" "$password" bench "$rows"

ours() {
    /usr/bin/time -f "%e %M" -o "$work/time" "$build/bench/bench_dump_table" dump "$port" \
        "$user" "$password" bench bench_rows "$work/ours.sql" >/dev/null
    cat "$work/time"
}
theirs() {
    /usr/bin/time -f "%e %M" -o "$work/time" mariadb-dump --no-defaults --skip-lock-tables \
        -h127.0.0.1 -P"$port" -u"$user" -p"$password" bench bench_rows >"$work/theirs.sql"
    cat "$work/time"
}

theirs >/dev/null # warms the server's buffer pool for both
best_ours=; best_theirs=; rss_ours=0; rss_theirs=0
for round in $(seq 1 "$rounds"); do
    read -r t_ours m_ours < <(ours)
    read -r t_theirs m_theirs < <(theirs)
    printf 'round %d: vadrel %6.2f s %7.1f MB RSS | mariadb-dump %6.2f s %7.1f MB RSS\n' \
        "$round" "$t_ours" "$(echo "$m_ours / 1024" | bc -l)" \
        "$t_theirs" "$(echo "$m_theirs / 1024" | bc -l)"
    if [ -z "$best_ours" ] || [ "$(echo "$t_ours < $best_ours" | bc)" = 1 ]; then best_ours=$t_ours; fi
    if [ -z "$best_theirs" ] || [ "$(echo "$t_theirs < $best_theirs" | bc)" = 1 ]; then best_theirs=$t_theirs; fi
    [ "$m_ours" -gt "$rss_ours" ] && rss_ours=$m_ours
    [ "$m_theirs" -gt "$rss_theirs" ] && rss_theirs=$m_theirs
done
printf 'files: vadrel %s bytes, mariadb-dump %s bytes\n' \
    "$(stat -c %s "$work/ours.sql")" "$(stat -c %s "$work/theirs.sql")"
printf 'best wall time: vadrel %.2f s, mariadb-dump %.2f s, ratio %.2f\n' \
    "$best_ours" "$best_theirs" "$(echo "$best_ours / $best_theirs" | bc -l)"
printf 'peak RSS: vadrel %.1f MB, mariadb-dump %.1f MB\n' \
    "$(echo "$rss_ours / 1024" | bc -l)" "$(echo "$rss_theirs / 1024" | bc -l)"
