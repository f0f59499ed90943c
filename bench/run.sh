#!/usr/bin/env bash
# Builds the benchmarks in Release, starts a throwaway MariaDB and runs them:
#   - splitSqlStatements throughput on a generated 64 MB dump text;
#   - a 1,000,000-row table dumped through the raw stream and the INSERT batcher, side by side
#     with mariadb-dump --hex-blob (binary values as hex, as ours) on the same server, the table
#     warm in a buffer pool that holds it, the two taking turns to go first: wall times, the
#     median of the per-round ratios and both peak RSS figures;
#   - the ER diagram of 60 tables with 120 foreign keys: layout and scene build, and its metadata
#     load against the mariadb client sending the same statements on the same connection count,
#     whole processes and the loads alone (each less a process that only starts and logs in),
#     with the longest GUI-thread stall while the view loads;
#   - the data tab over a 1,000,000-row table of mixed types: opened to its first page against
#     the mariadb client sending the same statements, whole processes and the openings alone
#     (each less a process that only starts and logs in), 100 pages forward with resident
#     memory, and the longest GUI-thread stall of both;
#   - the query tab on the 1,000,000-row table: time from Run to the first page on screen against
#     the same paged statement through the mariadb client, and the memory held per page;
#   - the SQL editor on a 10 MB script: highlighting throughput and one keystroke's time;
#   - a 200,000-row table copied through the clipboard and pasted into another database (the
#     program's own copy and paste, offscreen) against `mariadb-dump db t | mariadb db2` on the
#     same server, the two taking turns to go first: wall times, the median of the per-round
#     ratios, and peak RSS per MB of the table's data (as the dump's text);
#   - the connection tree on a server of 1,000 databases, one of them with 10,000 tables: from
#     the double-click on the connection to its databases and that database's tables in the
#     tree, and to the database page filled, against the mariadb client connecting and sending
#     the same listing statements, less the client's own start (ours is timed inside a running
#     program), with the longest GUI-thread stall (a server of its own, in
#     /dev/shm when there is one: creating 10,000 tables on a disk that syncs takes minutes).
#   - a data tab's Dump SQL File of the 1,000,000-row table (the job on its own connection,
#     written aside and put in place) against mariadb-dump --hex-blob of that table, the two
#     taking turns to go first: the median of the per-round ratios, and its peak RSS beside
#     that of a dump of a table a tenth the size (flat memory);
#   - a data tab saving 1,000 edited and 1,000 new rows in one transaction (Apply Changes,
#     offscreen) against the mariadb client sending the same statements in one transaction,
#     less the client's start and login: the median of the per-round ratios;
#   - a table design saved with one column's comment changed on a 1,000,000-row table (the
#     designer offscreen) against that single-column ALTER TABLE through the mariadb client, per
#     statement inside an open session, the two taking turns to go first: the median of the
#     per-round ratios (to the design editable again, and to its SQL preview reloaded as well),
#     the longest GUI-thread stall during the saves, and a full rebuild of the table for scale;
#   - the database page over a database of 10,000 tables: opened until its list is filled and
#     painted (offscreen) against the mariadb client sending the page's two listing statements
#     as often on one connection, the two taking turns to go first; the longest GUI-thread stall
#     while it fills, and the time of one keystroke in its filter box.
#   - the export of the 1,000,000-row table to CSV and JSON against `mariadb --quick -B` writing
#     the same rows to a file, and to XLSX against xlsx_floor (the same cells through
#     libxlsxwriter's constant-memory mode from a plain C program), the two taking turns to go
#     first: the median of the per-round ratios, peak RSS beside that of an export of a table a
#     tenth the size (flat memory), and the longest GUI-thread stall of an export run from the
#     wizard (offscreen).
#   - the SQL file jobs on a database of one table of $BENCH_ROWS mixed rows and 50 small ones
#     with views and triggers: its dump (Dump SQL File..., the job on its own connection)
#     against mariadb-dump --hex-blob --single-transaction; the restore of that dump and of
#     mariadb-dump's (the restore and Execute SQL File... run files the same way) against
#     `mariadb db < file`; a script of $BENCH_SCRIPT_FILE_MB MB of small statements against the
#     same; each pair taking turns to go first, the median of the per-round ratios and peak RSS.
#   - the import of the 1,000,000-row table's rows from a CSV file (written as the export writes
#     it) into an empty copy, the job as the wizard runs it, against the same statements replayed
#     by the mariadb client and against LOAD DATA LOCAL INFILE of the same file, the three taking
#     turns to go first: the median of the per-round ratios; the same rows from a JSON file with
#     the peak RSS against the file's size; the wizard from Start to Done offscreen with the
#     longest GUI-thread stall; and a workbook of BENCH_EXCEL_ROWS rows through the converter
#     script against the script alone.
# Usage: bench/run.sh [split] [dump] [er] [viewer] [query] [highlight] [clipboard] [tree]
#        [tabledump] [save] [design] [page] [export] [sqlfiles] [import] (no argument: all)
# Environment: BENCH_ROWS (default 1000000), BENCH_ROUNDS (default 5), BENCH_ER_REPEATS
# (default 100), BENCH_VIEWER_REPEATS (default 10), BENCH_QUERY_RUNS (default 50),
# BENCH_SCRIPT_MB (default 10), BENCH_CLIP_ROWS (default 200000), BENCH_TREE_DATABASES
# (default 1000), BENCH_TREE_TABLES (default 10000), BENCH_DESIGN_SAVES (default 20),
# BENCH_PAGE_TABLES (default 10000), BENCH_PAGE_REPEATS (default 10), BENCH_SCRIPT_FILE_MB
# (default 200), BENCH_EXCEL_ROWS (default 200000), BUILD_DIR.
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
topics=" ${*:-split dump er viewer query highlight clipboard tree tabledump save design page export sqlfiles import} "
want() { [[ $topics == *" $1 "* ]]; }

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVADREL_BUILD_BENCH=ON \
    -DVADREL_BUILD_TESTS=OFF -DVADREL_SANITIZE=OFF >/dev/null
cmake --build "$build" --target bench_split_statements bench_dump_table \
    bench_er_diagram bench_er_view bench_table_viewer bench_query_page bench_highlight \
    bench_table_clipboard bench_tree_browse bench_table_save bench_table_dump_job \
    bench_design_save bench_database_page bench_export xlsx_floor bench_sql_files bench_import

work=$(mktemp -d "${TMPDIR:-/tmp}/vadrel-bench.XXXXXX")
tree_work=
cleanup() {
    "$root/scripts/test-mariadb.sh" stop "$work/db" >/dev/null 2>&1 || true
    if [ -n "$tree_work" ]; then
        "$root/scripts/test-mariadb.sh" stop "$tree_work/db" >/dev/null 2>&1 || true
        rm -rf "$tree_work"
    fi
    rm -rf "$work"
}
trap cleanup EXIT
# A buffer pool that holds the whole dump table, so that no round reads it from disk.
VADREL_TEST_DB_BUFFER_POOL=1G "$root/scripts/test-mariadb.sh" start "$work/db"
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
        --skip-lock-tables --hex-blob -h127.0.0.1 -P"$port" -u"$user" -p"$password" bench \
        bench_rows >"$work/theirs.sql"
    cat "$work/time"
}

# The table is read once whole by each, so both find it in the buffer pool from the first round.
"$build/bench/bench_dump_table" warm "$port" "$user" "$password" bench bench_rows
theirs >/dev/null
ours >/dev/null
walls_floor=(); walls_ours=(); walls_theirs=(); ratios=()
rss_ours=(); rss_theirs=(); cpu_ours=(); cpu_theirs=()
for round in $(seq 1 "$rounds"); do
    # The two take turns to go first, so neither always inherits the other's leftovers.
    if ((round % 2)); then
        read -r ta ma ua sa < <(ours); read -r tb mb ub sb < <(theirs)
    else
        read -r tb mb ub sb < <(theirs); read -r ta ma ua sa < <(ours)
    fi
    walls_ours+=("$ta"); rss_ours+=("$ma"); cpu_ours+=("$(echo "$ua + $sa" | bc)")
    walls_theirs+=("$tb"); rss_theirs+=("$mb"); cpu_theirs+=("$(echo "$ub + $sb" | bc)")
    ratios+=("$(echo "$ta / $tb" | bc -l)")
    t=$(floor)
    walls_floor+=("$t")
    printf 'round %d (%s first): vadrel %5.2f s (cpu %4.2f s) %6.1f MB RSS | ' "$round" \
        "$( ((round % 2)) && echo vadrel || echo mariadb-dump)" "$ta" "$(echo "$ua + $sa" | bc)" \
        "$(echo "$ma / 1024" | bc -l)"
    printf 'mariadb-dump %5.2f s (cpu %4.2f s) %6.1f MB RSS | ratio %.2f | fetch only %5.2f s\n' \
        "$tb" "$(echo "$ub + $sb" | bc)" "$(echo "$mb / 1024" | bc -l)" "${ratios[-1]}" "$t"
done
printf 'files: vadrel %s bytes, mariadb-dump %s bytes\n' \
    "$(stat -c %s "$work/ours.sql")" "$(stat -c %s "$work/theirs.sql")"
a=$(median "${walls_ours[@]}"); b=$(median "${walls_theirs[@]}")
printf 'median wall time: vadrel %.2f s, mariadb-dump %.2f s\n' "$a" "$b"
# Each round runs both back to back, so its own ratio shrugs off load that drifts between rounds.
printf 'median of the per-round ratios (vadrel / mariadb-dump): %.2f (lowest %.2f, highest %.2f)\n' \
    "$(median "${ratios[@]}")" "$(minimum "${ratios[@]}")" "$(maximum "${ratios[@]}")"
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
# read (the client prints them, we build the diagram's model from them). A run prints its wall,
# user and system seconds, then its wall seconds by the shell's clock (finer, for differences).
er_timed() {
    local start=$EPOCHREALTIME
    /usr/bin/time -f "%e %U %S" -o "$work/time" "$@" >/dev/null
    echo "$(cat "$work/time") $(echo "$EPOCHREALTIME - $start" | bc -l)"
}
er_ours() {
    er_timed "$build/bench/bench_er_diagram" load "$port" "$user" "$password" bench_erd "$1"
}
er_theirs() { # the statements on stdin
    er_timed mariadb --no-defaults -h127.0.0.1 -P"$port" -u"$user" -p"$password" bench_erd
}
er_ours "$er_repeats" >/dev/null
er_theirs <"$work/erd.sql" >/dev/null # warm the server's dictionary caches for both
er_walls_ours=(); er_walls_theirs=(); er_ratios=(); er_cpu_ours=(); er_cpu_theirs=()
er_loads_ours=(); er_loads_theirs=(); er_load_ratios=()
for round in $(seq 1 "$rounds"); do
    if ((round % 2)); then
        read -r a ua sa fa < <(er_ours "$er_repeats"); read -r b ub sb fb < <(er_theirs <"$work/erd.sql")
        read -r _ _ _ la < <(er_ours 0); read -r _ _ _ lb < <(er_theirs </dev/null)
    else
        read -r b ub sb fb < <(er_theirs <"$work/erd.sql"); read -r a ua sa fa < <(er_ours "$er_repeats")
        read -r _ _ _ lb < <(er_theirs </dev/null); read -r _ _ _ la < <(er_ours 0)
    fi
    er_walls_ours+=("$a"); er_walls_theirs+=("$b"); er_ratios+=("$(echo "$a / $b" | bc -l)")
    er_cpu_ours+=("$(echo "$ua + $sa" | bc)"); er_cpu_theirs+=("$(echo "$ub + $sb" | bc)")
    # The loads alone: each process less one of its own that only starts and logs in.
    loads_a=$(echo "($fa - $la) * 1000" | bc -l); loads_b=$(echo "($fb - $lb) * 1000" | bc -l)
    er_loads_ours+=("$loads_a"); er_loads_theirs+=("$loads_b")
    er_load_ratios+=("$(echo "$loads_a / $loads_b" | bc -l)")
    printf 'round %d: vadrel %5.2f s | mariadb %5.2f s; loads alone: vadrel %5.0f ms | mariadb %5.0f ms\n' \
        "$round" "$a" "$b" "$loads_a" "$loads_b"
done
a=$(median "${er_walls_ours[@]}"); b=$(median "${er_walls_theirs[@]}")
printf 'metadata load x%d, median wall time: vadrel %.2f s, mariadb %.2f s, ratio %.2f\n' \
    "$er_repeats" "$a" "$b" "$(echo "$a / $b" | bc -l)"
# Each round runs both back to back, so its own ratio shrugs off load that drifts between rounds.
printf 'median of the per-round ratios: %.2f (lowest %.2f, highest %.2f)\n' \
    "$(median "${er_ratios[@]}")" "$(minimum "${er_ratios[@]}")" "$(maximum "${er_ratios[@]}")"
printf 'median client cpu: vadrel %.2f s, mariadb %.2f s\n' "$(median "${er_cpu_ours[@]}")" \
    "$(median "${er_cpu_theirs[@]}")"
printf 'the loads alone, less start and login: median vadrel %.0f ms, mariadb %.0f ms; median of the per-round ratios %.2f (lowest %.2f, highest %.2f)\n' \
    "$(median "${er_loads_ours[@]}")" "$(median "${er_loads_theirs[@]}")" \
    "$(median "${er_load_ratios[@]}")" "$(minimum "${er_load_ratios[@]}")" \
    "$(maximum "${er_load_ratios[@]}")"
"$build/bench/bench_er_view" "$port" "$user" "$password" bench_erd
fi

if want viewer; then
echo "== data tab over $rows rows"
viewer_repeats=${BENCH_VIEWER_REPEATS:-10}
"$build/bench/bench_table_viewer" setup "$port" "$user" "$password" bench_viewer "$rows"
"$build/bench/bench_table_viewer" statements bench_viewer >"$work/viewer-once.sql"
# Both sides: one process, one connection, the opening's statements $viewer_repeats + 1 times
# (ours opens one tab more to warm up before it measures) with every row read (the client prints
# them, we show the page in the grid).
for _ in $(seq 0 "$viewer_repeats"); do cat "$work/viewer-once.sql"; done >"$work/viewer.sql"
# A run's wall seconds by the shell's clock (finer than /usr/bin/time's 10 ms); its output goes
# to the file $1.
viewer_timed() {
    local out=$1 start=$EPOCHREALTIME
    shift
    "$@" >"$out"
    echo "$EPOCHREALTIME - $start" | bc -l
}
viewer_ours() { # <repeats>, or "login" to start and connect only
    local mode=open repeats=$1
    [ "$1" = login ] && mode=login repeats=0
    viewer_timed "$work/viewer-open.txt" "$build/bench/bench_table_viewer" "$mode" "$port" \
        "$user" "$password" bench_viewer "$repeats"
}
viewer_theirs() { # the statements on stdin
    viewer_timed /dev/null mariadb --no-defaults -h127.0.0.1 -P"$port" -u"$user" \
        -p"$password" bench_viewer
}
viewer_ours "$viewer_repeats" >/dev/null
viewer_theirs <"$work/viewer.sql" >/dev/null # warm the buffer pool for both
# Each side is timed as a whole process and less a process of its own that only starts and logs
# in: our process starts Qt, the client does not, and opening a table happens in a program that
# runs already. The openings alone are then $viewer_repeats + 1 on both sides (ours warms up with
# one, which is counted here: it pays for the first tab's fonts, styles and icons).
viewer_walls_ours=(); viewer_walls_theirs=(); viewer_ratios=()
viewer_alone_ours=(); viewer_alone_theirs=(); viewer_alone_ratios=()
for round in $(seq 1 "$rounds"); do
    if ((round % 2)); then
        a=$(viewer_ours "$viewer_repeats"); cp "$work/viewer-open.txt" "$work/viewer-figures.txt"
        b=$(viewer_theirs <"$work/viewer.sql")
        la=$(viewer_ours login); lb=$(viewer_theirs </dev/null)
    else
        b=$(viewer_theirs <"$work/viewer.sql")
        a=$(viewer_ours "$viewer_repeats"); cp "$work/viewer-open.txt" "$work/viewer-figures.txt"
        lb=$(viewer_theirs </dev/null); la=$(viewer_ours login)
    fi
    viewer_walls_ours+=("$a"); viewer_walls_theirs+=("$b")
    viewer_ratios+=("$(echo "$a / $b" | bc -l)")
    oa=$(echo "$a - $la" | bc -l); ob=$(echo "$b - $lb" | bc -l)
    viewer_alone_ours+=("$oa"); viewer_alone_theirs+=("$ob")
    viewer_alone_ratios+=("$(echo "$oa / $ob" | bc -l)")
    printf 'round %d: vadrel %5.2f s | mariadb %5.2f s | openings alone: vadrel %5.2f s | mariadb %5.2f s | %s\n' \
        "$round" "$a" "$b" "$oa" "$ob" "$(cat "$work/viewer-figures.txt")"
done
printf 'opening x%d, whole processes, median wall time: vadrel %.2f s, mariadb %.2f s; median of the per-round ratios %.2f\n' \
    "$((viewer_repeats + 1))" "$(median "${viewer_walls_ours[@]}")" \
    "$(median "${viewer_walls_theirs[@]}")" "$(median "${viewer_ratios[@]}")"
printf 'the openings alone, less start and login: median vadrel %.2f s, mariadb %.2f s; median of the per-round ratios %.2f (lowest %.2f, highest %.2f)\n' \
    "$(median "${viewer_alone_ours[@]}")" "$(median "${viewer_alone_theirs[@]}")" \
    "$(median "${viewer_alone_ratios[@]}")" "$(minimum "${viewer_alone_ratios[@]}")" \
    "$(maximum "${viewer_alone_ratios[@]}")"
"$build/bench/bench_table_viewer" pages "$port" "$user" "$password" bench_viewer 100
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

if want clipboard; then
clip_rows=${BENCH_CLIP_ROWS:-200000}
echo "== copy and paste of a $clip_rows-row table into another database"
# The program's own dialogs run, offscreen.
clip=(env QT_QPA_PLATFORM=offscreen "$build/bench/bench_table_clipboard")
"${clip[@]}" setup "$port" "$user" "$password" bench_clip "$clip_rows"
clip_ours() {
    /usr/bin/time -f "%e %M" -o "$work/time" "${clip[@]}" copypaste "$port" "$user" \
        "$password" bench_clip clip_rows bench_clip_ours >"$work/clip-ours.txt"
    cat "$work/time"
}
# The same work: the table created afresh in the other database and filled. The pipeline's peak
# RSS is that of its larger process.
clip_theirs() {
    /usr/bin/time -f "%e %M" -o "$work/time" sh -c "mariadb-dump --no-defaults \
        --skip-lock-tables -h127.0.0.1 -P$port -u$user -p$password bench_clip clip_rows | \
        mariadb --no-defaults -h127.0.0.1 -P$port -u$user -p$password bench_clip_theirs"
    cat "$work/time"
}
mariadb --no-defaults -h127.0.0.1 -P"$port" -u"$user" -p"$password" \
    -e "CREATE DATABASE IF NOT EXISTS bench_clip_theirs"
mariadb-dump --no-defaults --skip-lock-tables -h127.0.0.1 -P"$port" -u"$user" -p"$password" \
    bench_clip clip_rows >"$work/clip-dump.sql"
clip_mb=$(echo "$(stat -c %s "$work/clip-dump.sql") / 1048576" | bc -l)
clip_ours >/dev/null
clip_theirs >/dev/null # warm the buffer pool for both
clip_walls_ours=(); clip_walls_theirs=(); clip_ratios=(); clip_rss_ours=(); clip_rss_theirs=()
for round in $(seq 1 "$rounds"); do
    if ((round % 2)); then
        read -r a ma < <(clip_ours); read -r b mb < <(clip_theirs)
    else
        read -r b mb < <(clip_theirs); read -r a ma < <(clip_ours)
    fi
    clip_walls_ours+=("$a"); clip_walls_theirs+=("$b"); clip_ratios+=("$(echo "$a / $b" | bc -l)")
    clip_rss_ours+=("$ma"); clip_rss_theirs+=("$mb")
    printf 'round %d: vadrel %5.2f s %6.1f MB RSS (%s) | mariadb-dump | mariadb %5.2f s %6.1f MB RSS\n' \
        "$round" "$a" "$(echo "$ma / 1024" | bc -l)" \
        "$(tr '\n' ' ' <"$work/clip-ours.txt" | sed 's/ $//')" "$b" "$(echo "$mb / 1024" | bc -l)"
done
"${clip[@]}" check "$port" "$user" "$password" bench_clip clip_rows bench_clip_ours
a=$(median "${clip_walls_ours[@]}"); b=$(median "${clip_walls_theirs[@]}")
printf 'median wall time: vadrel %.2f s, mariadb-dump | mariadb %.2f s\n' "$a" "$b"
printf 'median of the per-round ratios (vadrel / mariadb-dump | mariadb): %.2f (lowest %.2f, highest %.2f)\n' \
    "$(median "${clip_ratios[@]}")" "$(minimum "${clip_ratios[@]}")" "$(maximum "${clip_ratios[@]}")"
ours_mb=$(echo "$(maximum "${clip_rss_ours[@]}") / 1024" | bc -l)
theirs_mb=$(echo "$(maximum "${clip_rss_theirs[@]}") / 1024" | bc -l)
printf 'table data: %.1f MB as dump text; peak RSS: vadrel %.1f MB (%.2f per MB of data), ' \
    "$clip_mb" "$ours_mb" "$(echo "$ours_mb / $clip_mb" | bc -l)"
printf 'mariadb-dump | mariadb %.1f MB (%.2f per MB)\n' "$theirs_mb" \
    "$(echo "$theirs_mb / $clip_mb" | bc -l)"
fi

if want tree; then
tree_databases=${BENCH_TREE_DATABASES:-1000}
tree_tables=${BENCH_TREE_TABLES:-10000}
echo "== connection tree: $tree_databases databases, one of them with $tree_tables tables"
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    tree_work=$(mktemp -d /dev/shm/vadrel-bench-tree.XXXXXX)
else
    tree_work=$(mktemp -d "$work/tree.XXXXXX")
fi
"$root/scripts/test-mariadb.sh" start "$tree_work/db"
tree_port=$(cat "$tree_work/db/port")
"$build/bench/bench_tree_browse" setup "$tree_port" "$user" "$password" "$tree_databases" \
    "$tree_tables"
"$build/bench/bench_tree_browse" statements tree >"$work/tree.sql"
"$build/bench/bench_tree_browse" statements page >"$work/tree-page.sql"
# The window keeps its profile in a home of its own.
mkdir -p "$work/home/runtime" && chmod 700 "$work/home/runtime"
tree_ours() {
    HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data" \
        XDG_RUNTIME_DIR="$work/home/runtime" QT_QPA_PLATFORM=offscreen \
        "$build/bench/bench_tree_browse" browse "$tree_port" "$user" "$password" 1 \
        2>/dev/null >"$work/tree-ours.txt"
    grep '^times ' "$work/tree-ours.txt" | cut -d' ' -f2-
}
# Milliseconds of one client run: connect, the statements, every row printed. Our side is
# timed inside a running program, so the client's own start is taken out: a run less one that
# only starts (prints its version and ends).
tree_client_ms() {
    local start end
    start=$(date +%s%N)
    mariadb --no-defaults --batch --skip-column-names "$@" >/dev/null
    end=$(date +%s%N)
    echo "$(((end - start) / 1000))"
}
tree_theirs() {
    local whole started
    whole=$(tree_client_ms -h127.0.0.1 -P"$tree_port" -u"$user" -p"$password" <"$1")
    started=$(tree_client_ms --version)
    echo "($whole - $started) / 1000" | bc -l
}
tree_theirs "$work/tree-page.sql" >/dev/null # warm the server's dictionary caches for both
tree_ours >/dev/null
tree_ratios=(); page_ratios=(); stalls=(); busies=(); trees_ours=(); trees_theirs=()
pages_ours=(); pages_theirs=()
for round in $(seq 1 "$rounds"); do
    if ((round % 2)); then
        read -r dbs tree page < <(tree_ours)
        tt=$(tree_theirs "$work/tree.sql"); tp=$(tree_theirs "$work/tree-page.sql")
    else
        tt=$(tree_theirs "$work/tree.sql"); tp=$(tree_theirs "$work/tree-page.sql")
        read -r dbs tree page < <(tree_ours)
    fi
    stall=$(sed -n 's/.*longest GUI-thread stall \([0-9.]*\) ms.*/\1/p' "$work/tree-ours.txt")
    # Of the stall, the GUI thread's own CPU time: what is left when no other process takes the
    # core away meanwhile.
    busy=$(sed -n 's/.*of it busy \([0-9.]*\) ms.*/\1/p' "$work/tree-ours.txt")
    to=$(echo "$dbs + $tree" | bc -l); po=$(echo "$dbs + $page" | bc -l)
    trees_ours+=("$to"); trees_theirs+=("$tt"); pages_ours+=("$po"); pages_theirs+=("$tp")
    tree_ratios+=("$(echo "$to / $tt" | bc -l)"); page_ratios+=("$(echo "$po / $tp" | bc -l)")
    stalls+=("$stall"); busies+=("$busy")
    printf 'round %d: tree filled vadrel %6.1f ms (databases %5.1f + tables %5.1f) | mariadb ' \
        "$round" "$to" "$dbs" "$tree"
    printf '%6.1f ms || page filled vadrel %6.1f ms | mariadb %6.1f ms || longest stall %5.1f ms' \
        "$tt" "$po" "$tp" "$stall"
    printf ' (busy %5.1f ms)\n' "$busy"
done
printf 'double-click to a filled tree, median: vadrel %.1f ms, mariadb %.1f ms; median of the ' \
    "$(median "${trees_ours[@]}")" "$(median "${trees_theirs[@]}")"
printf 'per-round ratios %.2f\n' "$(median "${tree_ratios[@]}")"
printf 'double-click to a filled database page, median: vadrel %.1f ms, mariadb %.1f ms; median ' \
    "$(median "${pages_ours[@]}")" "$(median "${pages_theirs[@]}")"
printf 'of the per-round ratios %.2f\n' "$(median "${page_ratios[@]}")"
printf 'longest GUI-thread stall: %.1f ms median, %.1f ms worst; of it busy %.1f ms median, ' \
    "$(median "${stalls[@]}")" "$(maximum "${stalls[@]}")" "$(median "${busies[@]}")"
printf '%.1f ms worst\n' "$(maximum "${busies[@]}")"
fi

if want tabledump; then
echo "== Dump SQL File of a data tab, $rows rows"
want dump || want query || "$build/bench/bench_dump_table" setup "$port" "$user" "$password" \
    bench "$rows"
small=$((rows / 10))
"$build/bench/bench_dump_table" setup "$port" "$user" "$password" bench_small "$small"
td_ours() {
    rm -f "$work/tab.sql"; sync
    /usr/bin/time -f "%e %M" -o "$work/time" "$build/bench/bench_table_dump_job" "$port" "$user" \
        "$password" "$1" bench_rows "$work/tab.sql" >/dev/null
    cat "$work/time"
}
td_theirs() {
    rm -f "$work/tab-theirs.sql"; sync
    /usr/bin/time -f "%e %M" -o "$work/time" mariadb-dump --no-defaults --skip-lock-tables \
        --hex-blob -h127.0.0.1 -P"$port" -u"$user" -p"$password" bench bench_rows \
        >"$work/tab-theirs.sql"
    cat "$work/time"
}
"$build/bench/bench_dump_table" warm "$port" "$user" "$password" bench bench_rows
td_ours bench >/dev/null
td_theirs >/dev/null
td_walls_ours=(); td_walls_theirs=(); td_ratios=(); td_rss=()
for round in $(seq 1 "$rounds"); do
    if ((round % 2)); then
        read -r a ma < <(td_ours bench); read -r b mb < <(td_theirs)
    else
        read -r b mb < <(td_theirs); read -r a ma < <(td_ours bench)
    fi
    td_walls_ours+=("$a"); td_walls_theirs+=("$b"); td_rss+=("$ma")
    td_ratios+=("$(echo "$a / $b" | bc -l)")
    printf 'round %d: vadrel %5.2f s %6.1f MB RSS | mariadb-dump %5.2f s %6.1f MB RSS | ratio %.2f\n' \
        "$round" "$a" "$(echo "$ma / 1024" | bc -l)" "$b" "$(echo "$mb / 1024" | bc -l)" \
        "${td_ratios[-1]}"
done
printf 'files: vadrel %s bytes, mariadb-dump %s bytes\n' \
    "$(stat -c %s "$work/tab.sql")" "$(stat -c %s "$work/tab-theirs.sql")"
read -r _ small_rss < <(td_ours bench_small)
printf 'median wall time: vadrel %.2f s, mariadb-dump %.2f s\n' \
    "$(median "${td_walls_ours[@]}")" "$(median "${td_walls_theirs[@]}")"
printf 'median of the per-round ratios (vadrel / mariadb-dump): %.2f (lowest %.2f, highest %.2f)\n' \
    "$(median "${td_ratios[@]}")" "$(minimum "${td_ratios[@]}")" "$(maximum "${td_ratios[@]}")"
printf 'peak RSS: %.1f MB for %d rows, %.1f MB for %d rows\n' \
    "$(echo "$(maximum "${td_rss[@]}") / 1024" | bc -l)" "$rows" \
    "$(echo "$small_rss / 1024" | bc -l)" "$small"
fi

if want save; then
echo "== Apply Changes: 1,000 edited and 1,000 new rows in one transaction"
# Wall time in ms (the shell's clock: a save takes a tenth of a second).
save_client() {
    local start=$EPOCHREALTIME
    mariadb --no-defaults -h127.0.0.1 -P"$port" -u"$user" -p"$password" bench_save "$@" \
        >/dev/null
    echo "($EPOCHREALTIME - $start) * 1000" | bc -l
}
save_reset() {
    "$build/bench/bench_table_save" reset "$port" "$user" "$password" bench_save
}
save_ours_ms() {
    save_reset
    "$build/bench/bench_table_save" save "$port" "$user" "$password" bench_save "$1" |
        awk '/^save_ms/ { print $2 }'
}
# The client's share of its process: the save's file, less a process that only logs in.
save_theirs_ms() {
    local whole login
    "$build/bench/bench_table_save" statements bench_save "$1" >"$work/save.sql"
    save_reset
    whole=$(save_client <"$work/save.sql")
    login=$(save_client -e "SELECT 1")
    echo "$whole - $login" | bc -l
}
save_reset
save_ours_ms 0 >/dev/null
save_theirs_ms 0 >/dev/null # warm both
save_ours=(); save_theirs=(); save_ratios=()
for round in $(seq 1 "$rounds"); do
    if ((round % 2)); then
        a=$(save_ours_ms "$round"); b=$(save_theirs_ms "$round")
    else
        b=$(save_theirs_ms "$round"); a=$(save_ours_ms "$round")
    fi
    save_ours+=("$a"); save_theirs+=("$b"); save_ratios+=("$(echo "$a / $b" | bc -l)")
    printf 'round %d: vadrel %7.1f ms | mariadb %7.1f ms | ratio %.2f\n' "$round" "$a" "$b" \
        "${save_ratios[-1]}"
done
printf 'median save: vadrel %.1f ms, mariadb %.1f ms; median of the per-round ratios %.2f (lowest %.2f, highest %.2f)\n' \
    "$(median "${save_ours[@]}")" "$(median "${save_theirs[@]}")" "$(median "${save_ratios[@]}")" \
    "$(minimum "${save_ratios[@]}")" "$(maximum "${save_ratios[@]}")"
fi

if want design; then
design_saves=${BENCH_DESIGN_SAVES:-20}
echo "== a design saved with one column's comment changed, on $rows rows"
QT_QPA_PLATFORM=offscreen "$build/bench/bench_design_save" setup "$port" "$user" "$password" bench_design "$rows"
# Wall seconds of one client process, to the nanosecond (/usr/bin/time rounds to 10 ms, the
# size of the whole figure).
design_client() {
    local start end
    start=$(date +%s%N)
    mariadb --no-defaults -h127.0.0.1 -P"$port" -u"$user" -p"$password" bench_design "$@" \
        >/dev/null
    end=$(date +%s%N)
    echo "($end - $start) / 1000000000" | bc -l
}
# The client's cost of that ALTER inside an open session: a process sending it $design_saves
# times (each with another comment, as each save writes another), less one that only logs in.
# The statement is the one the designer sends for this change, word for word.
design_theirs_ms() {
    local many once
    for n in $(seq 1 "$design_saves"); do
        echo "ALTER TABLE \`bench_design\`.\`design_rows\` CHANGE COLUMN \`note\` \`note\`" \
            "varchar(100) CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci NULL DEFAULT NULL" \
            "COMMENT '$1 $n';"
    done >"$work/design.sql"
    many=$(design_client <"$work/design.sql"); once=$(design_client -e "SELECT 1")
    echo "($many - $once) * 1000 / $design_saves" | bc -l
}
# Ours: Save pressed until its outcome is shown, the mean of $design_saves saves in one designer.
design_ours() {
    QT_QPA_PLATFORM=offscreen "$build/bench/bench_design_save" save "$port" "$user" \
        "$password" bench_design "$design_saves" "$1" >"$work/design.out"
    awk '/^save_ms/ { s = $2 } /^settled_ms/ { p = $2 } /^stall_ms/ { t = $2 } END { print s, p, t }' \
        "$work/design.out"
}
design_ours warm >/dev/null
design_theirs_ms warm >/dev/null
d_ours=(); d_theirs=(); d_ratios=(); d_stalls=(); d_settled=()
for round in $(seq 1 "$rounds"); do
    if ((round % 2)); then
        read -r a p st < <(design_ours "ours $round"); b=$(design_theirs_ms "theirs $round")
    else
        b=$(design_theirs_ms "theirs $round"); read -r a p st < <(design_ours "ours $round")
    fi
    d_ours+=("$a"); d_theirs+=("$b"); d_stalls+=("$st"); d_ratios+=("$(echo "$a / $b" | bc -l)")
    d_settled+=("$(echo "$p / $b" | bc -l)")
    printf 'round %d: designer save %.2f ms (SQL preview shown after %.2f ms; longest GUI stall %.1f ms) | mariadb ALTER %.2f ms\n' \
        "$round" "$a" "$p" "$st" "$b"
done
printf 'medians: designer save %.2f ms, mariadb ALTER %.2f ms; median of the per-round ratios %.2f (lowest %.2f, highest %.2f); with the SQL preview reloaded %.2f; longest GUI stall %.1f ms\n' \
    "$(median "${d_ours[@]}")" "$(median "${d_theirs[@]}")" "$(median "${d_ratios[@]}")" \
    "$(minimum "${d_ratios[@]}")" "$(maximum "${d_ratios[@]}")" "$(median "${d_settled[@]}")" \
    "$(maximum "${d_stalls[@]}")"
printf 'for scale, a rebuild of the table (ALTER TABLE ... FORCE): %.2f s\n' \
    "$(design_client -e "ALTER TABLE design_rows FORCE")"
fi

if want page; then
page_tables=${BENCH_PAGE_TABLES:-10000}
page_repeats=${BENCH_PAGE_REPEATS:-10}
echo "== database page of $page_tables tables"
page=(env QT_QPA_PLATFORM=offscreen "$build/bench/bench_database_page")
"${page[@]}" setup "$port" "$user" "$password" bench_page "$page_tables"
# The page refreshes once to warm up and then $page_repeats times, so the client sends the
# statements of one refresh as often, on one connection, and prints every row.
"${page[@]}" statements bench_page >"$work/page-once.sql"
for _ in $(seq 0 "$page_repeats"); do cat "$work/page-once.sql"; done >"$work/page.sql"
page_ours() {
    /usr/bin/time -f "%e" -o "$work/time" "${page[@]}" open "$port" "$user" "$password" \
        bench_page "$page_repeats" >"$work/page-ours.txt"
    cat "$work/time"
}
page_theirs() {
    /usr/bin/time -f "%e" -o "$work/time" mariadb --no-defaults -h127.0.0.1 -P"$port" \
        -u"$user" -p"$password" bench_page <"$work/page.sql" >/dev/null
    cat "$work/time"
}
page_ours >/dev/null
page_theirs >/dev/null # warm the server's table cache for both
page_walls_ours=(); page_walls_theirs=(); page_ratios=()
for round in $(seq 1 "$rounds"); do
    if ((round % 2)); then
        a=$(page_ours); b=$(page_theirs)
    else
        b=$(page_theirs); a=$(page_ours)
    fi
    page_walls_ours+=("$a"); page_walls_theirs+=("$b"); page_ratios+=("$(echo "$a / $b" | bc -l)")
    printf 'round %d: vadrel %5.2f s (%s) | mariadb %5.2f s\n' "$round" "$a" \
        "$(tr '\n' ' ' <"$work/page-ours.txt" | sed 's/ $//')" "$b"
done
a=$(median "${page_walls_ours[@]}"); b=$(median "${page_walls_theirs[@]}")
printf 'page opened x%d, median wall time: vadrel %.2f s, mariadb %.2f s\n' \
    "$((page_repeats + 1))" "$a" "$b"
printf 'median of the per-round ratios (vadrel / mariadb): %.2f (lowest %.2f, highest %.2f)\n' \
    "$(median "${page_ratios[@]}")" "$(minimum "${page_ratios[@]}")" "$(maximum "${page_ratios[@]}")"
"${page[@]}" filter "$port" "$user" "$password" bench_page
fi

if want export; then
echo "== export of $rows rows to CSV, JSON and XLSX"
want dump || want query || want tabledump ||
    "$build/bench/bench_dump_table" setup "$port" "$user" "$password" bench "$rows"
small=$((rows / 10))
want tabledump ||
    "$build/bench/bench_dump_table" setup "$port" "$user" "$password" bench_small "$small"
"$build/bench/bench_dump_table" warm "$port" "$user" "$password" bench bench_rows
ex_ours() { # format, database
    rm -f "$work/export.$1"; sync
    /usr/bin/time -f "%e %M" -o "$work/time" "$build/bench/bench_export" run "$port" "$user" \
        "$password" "$2" bench_rows "$1" "$work/export.$1" >/dev/null
    cat "$work/time"
}
ex_theirs() { # format
    rm -f "$work/floor.$1"; sync
    if [ "$1" = xlsx ]; then
        /usr/bin/time -f "%e %M" -o "$work/time" "$build/bench/xlsx_floor" "$port" "$user" \
            "$password" bench bench_rows "$work/floor.$1" >/dev/null
    else
        /usr/bin/time -f "%e %M" -o "$work/time" mariadb --no-defaults --quick -B -h127.0.0.1 \
            -P"$port" -u"$user" -p"$password" -e "SELECT * FROM bench.bench_rows" \
            >"$work/floor.$1"
    fi
    cat "$work/time"
}
for format in csv json xlsx; do
    floor_name=$([ "$format" = xlsx ] && echo xlsx_floor || echo "mariadb --quick -B")
    ex_ours "$format" bench >/dev/null
    ex_theirs "$format" >/dev/null
    ex_walls_ours=(); ex_walls_theirs=(); ex_ratios=(); ex_rss=()
    for round in $(seq 1 "$rounds"); do
        if ((round % 2)); then
            read -r a ma < <(ex_ours "$format" bench); read -r b mb < <(ex_theirs "$format")
        else
            read -r b mb < <(ex_theirs "$format"); read -r a ma < <(ex_ours "$format" bench)
        fi
        ex_walls_ours+=("$a"); ex_walls_theirs+=("$b"); ex_rss+=("$ma")
        ex_ratios+=("$(echo "$a / $b" | bc -l)")
        printf '%s round %d: vadrel %6.2f s %6.1f MB RSS | %s %6.2f s %6.1f MB RSS | ratio %.2f\n' \
            "$format" "$round" "$a" "$(echo "$ma / 1024" | bc -l)" "$floor_name" "$b" \
            "$(echo "$mb / 1024" | bc -l)" "${ex_ratios[-1]}"
    done
    printf '%s files: vadrel %s bytes, %s %s bytes\n' "$format" \
        "$(stat -c %s "$work/export.$format")" "$floor_name" "$(stat -c %s "$work/floor.$format")"
    read -r _ small_rss < <(ex_ours "$format" bench_small)
    printf '%s median wall time: vadrel %.2f s, %s %.2f s\n' "$format" \
        "$(median "${ex_walls_ours[@]}")" "$floor_name" "$(median "${ex_walls_theirs[@]}")"
    printf '%s median of the per-round ratios (vadrel / %s): %.2f (lowest %.2f, highest %.2f)\n' \
        "$format" "$floor_name" "$(median "${ex_ratios[@]}")" "$(minimum "${ex_ratios[@]}")" \
        "$(maximum "${ex_ratios[@]}")"
    printf '%s peak RSS: %.1f MB for %d rows, %.1f MB for %d rows\n' "$format" \
        "$(echo "$(maximum "${ex_rss[@]}") / 1024" | bc -l)" "$rows" \
        "$(echo "$small_rss / 1024" | bc -l)" "$small"
done
for format in csv xlsx; do
    printf '%s from the wizard: ' "$format"
    QT_QPA_PLATFORM=offscreen "$build/bench/bench_export" stall "$port" "$user" "$password" \
        bench bench_rows "$format" "$work/wizard.$format"
done
fi


if want sqlfiles; then
echo "== SQL file jobs: a database of $rows rows and 50 small tables"
sql=("$build/bench/bench_sql_files")
"${sql[@]}" setup "$port" "$user" "$password" bench_sql "$rows"
"$build/bench/bench_dump_table" warm "$port" "$user" "$password" bench_sql big_rows
client=(mariadb --no-defaults -h127.0.0.1 -P"$port" -u"$user" -p"$password")
# A run's wall seconds and peak RSS in kB.
timed() {
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null
    cat "$work/time"
}
sf_dump_ours() { rm -f "$work/sf-ours.sql"; sync; timed "${sql[@]}" dump "$port" "$user" "$password" bench_sql "$work/sf-ours.sql"; }
sf_dump_theirs() {
    rm -f "$work/sf-theirs.sql"; sync
    /usr/bin/time -f "%e %M" -o "$work/time" mariadb-dump --no-defaults --hex-blob \
        --single-transaction --routines=0 -h127.0.0.1 -P"$port" -u"$user" -p"$password" \
        bench_sql >"$work/sf-theirs.sql"
    cat "$work/time"
}
# Restores or runs $1 into a database made anew, ours or the client.
sf_run_ours() {
    "${sql[@]}" reset "$port" "$user" "$password" bench_sql_target
    timed "${sql[@]}" run "$port" "$user" "$password" bench_sql_target "$1"
}
sf_run_theirs() {
    "${sql[@]}" reset "$port" "$user" "$password" bench_sql_target
    /usr/bin/time -f "%e %M" -o "$work/time" "${client[@]}" bench_sql_target <"$1" >/dev/null
    cat "$work/time"
}
# Rounds of one pair: $1 and $2 name the two functions, the rest their argument.
sf_pair() {
    local ours=$1 theirs=$2 arg=${3:-} walls_a=() walls_b=() ratios=() rss=()
    for round in $(seq 1 "$rounds"); do
        if ((round % 2)); then
            read -r a ma < <($ours $arg); read -r b mb < <($theirs $arg)
        else
            read -r b mb < <($theirs $arg); read -r a ma < <($ours $arg)
        fi
        walls_a+=("$a"); walls_b+=("$b"); rss+=("$ma"); ratios+=("$(echo "$a / $b" | bc -l)")
        printf '  round %d: vadrel %6.2f s %6.1f MB RSS | %s %6.2f s | ratio %.2f\n' "$round" "$a" \
            "$(echo "$ma / 1024" | bc -l)" "${4:-standard tool}" "$b" "${ratios[-1]}"
    done
    printf '  median wall time: vadrel %.2f s, standard tool %.2f s; median of the per-round ' \
        "$(median "${walls_a[@]}")" "$(median "${walls_b[@]}")"
    printf 'ratios %.2f (lowest %.2f, highest %.2f); vadrel peak RSS %.1f MB\n' \
        "$(median "${ratios[@]}")" "$(minimum "${ratios[@]}")" "$(maximum "${ratios[@]}")" \
        "$(echo "$(maximum "${rss[@]}") / 1024" | bc -l)"
}
echo "-- dump of the database: vadrel against mariadb-dump --hex-blob --single-transaction"
sf_dump_ours >/dev/null; sf_dump_theirs >/dev/null
sf_pair sf_dump_ours sf_dump_theirs "" mariadb-dump
printf '  files: vadrel %s bytes, mariadb-dump %s bytes\n' "$(stat -c %s "$work/sf-ours.sql")" \
    "$(stat -c %s "$work/sf-theirs.sql")"
echo "-- restore of vadrel's dump: vadrel against mariadb db < file"
sf_pair sf_run_ours sf_run_theirs "$work/sf-ours.sql" mariadb
echo "-- restore of mariadb-dump's file: vadrel against mariadb db < file"
sf_pair sf_run_ours sf_run_theirs "$work/sf-theirs.sql" mariadb
script_mb=${BENCH_SCRIPT_FILE_MB:-200}
"${sql[@]}" script "$work/sf-script.sql" "$script_mb"
echo "-- a script of $script_mb MB: vadrel against mariadb db < file"
sf_pair sf_run_ours sf_run_theirs "$work/sf-script.sql" mariadb
fi

if want import; then
echo "== import of $rows rows"
imp=(env QT_QPA_PLATFORM=offscreen "$build/bench/bench_import")
mkdir -p "$work/import"
"${imp[@]}" setup "$port" "$user" "$password" bench_import "$rows" "$work/import"
"${imp[@]}" statements "$port" "$user" "$password" bench_import "$work/import/rows.csv" \
    "$work/import/rows.sql"
imp_reset() { "${imp[@]}" reset "$port" "$user" "$password" bench_import; }
# Wall seconds and peak RSS (KB) of one run, the table emptied first.
imp_timed() {
    imp_reset
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null
    cat "$work/time"
}
imp_ours() {
    imp_timed "${imp[@]}" import "$port" "$user" "$password" bench_import "$1" "$2"
}
imp_replay() {
    imp_timed mariadb --no-defaults -h127.0.0.1 -P"$port" -u"$user" -p"$password" \
        bench_import <"$work/import/rows.sql"
}
imp_load() {
    imp_timed mariadb --no-defaults --local-infile=1 -h127.0.0.1 -P"$port" -u"$user" \
        -p"$password" bench_import -e "LOAD DATA LOCAL INFILE '$work/import/rows.csv' INTO TABLE target CHARACTER SET utf8mb4 FIELDS TERMINATED BY ',' OPTIONALLY ENCLOSED BY '\"' ESCAPED BY '' LINES TERMINATED BY '\r\n' IGNORE 1 LINES"
}
imp_ours csv "$work/import/rows.csv" >/dev/null
imp_replay >/dev/null # warm the buffer pool and the log for all three
i_ours=(); i_replay=(); i_load=(); r_replay=(); r_load=()
for round in $(seq 1 "$rounds"); do
    if ((round % 2)); then
        read -r a _ < <(imp_ours csv "$work/import/rows.csv"); read -r b _ < <(imp_replay)
        read -r c _ < <(imp_load)
    else
        read -r c _ < <(imp_load); read -r b _ < <(imp_replay)
        read -r a _ < <(imp_ours csv "$work/import/rows.csv")
    fi
    i_ours+=("$a"); i_replay+=("$b"); i_load+=("$c")
    r_replay+=("$(echo "$a / $b" | bc -l)"); r_load+=("$(echo "$a / $c" | bc -l)")
    printf 'round %d: vadrel CSV import %5.2f s | mariadb replaying its batches %5.2f s | LOAD DATA LOCAL %5.2f s\n' \
        "$round" "$a" "$b" "$c"
done
printf 'medians: vadrel %.2f s, replay %.2f s, LOAD DATA %.2f s; median of the per-round ratios: vadrel / replay %.2f (lowest %.2f, highest %.2f), vadrel / LOAD DATA %.2f\n' \
    "$(median "${i_ours[@]}")" "$(median "${i_replay[@]}")" "$(median "${i_load[@]}")" \
    "$(median "${r_replay[@]}")" "$(minimum "${r_replay[@]}")" "$(maximum "${r_replay[@]}")" \
    "$(median "${r_load[@]}")"
json_mb=$(echo "$(stat -c %s "$work/import/rows.json") / 1048576" | bc -l)
j_walls=(); j_rss=()
for round in $(seq 1 "$rounds"); do
    read -r a m < <(imp_ours json "$work/import/rows.json")
    j_walls+=("$a"); j_rss+=("$m")
done
printf 'JSON import: median %.2f s; file %.1f MB, peak RSS %.1f MB (%.2f of the file size)\n' \
    "$(median "${j_walls[@]}")" "$json_mb" "$(echo "$(maximum "${j_rss[@]}") / 1024" | bc -l)" \
    "$(echo "$(maximum "${j_rss[@]}") / 1024 / $json_mb" | bc -l)"
imp_reset
"${imp[@]}" wizard "$port" "$user" "$password" bench_import \
    "$work/import/rows.csv" | tr '\n' ' ' | sed 's/ $/\n/'
excel_rows=${BENCH_EXCEL_ROWS:-200000}
python=/usr/bin/python3
if "$python" -c "import openpyxl" 2>/dev/null; then
    head -n "$((excel_rows + 1))" "$work/import/rows.csv" >"$work/import/excel.csv"
    "$python" - "$work/import/excel.csv" "$work/import/rows.xlsx" <<'PY'
import csv, sys, openpyxl
book = openpyxl.Workbook(write_only=True)
sheet = book.create_sheet("rows")
with open(sys.argv[1], newline="", encoding="utf-8") as source:
    for row in csv.reader(source):
        sheet.append([cell if cell != "" else None for cell in row])
book.save(sys.argv[2])
PY
    columns=$(head -n 1 "$work/import/excel.csv" | tr -d '\r' | sed 's/^/[/; s/$/]/')
    script="$build/bench/excel_to_json.py"
    excel_alone() {
        /usr/bin/time -f "%e" -o "$work/time" "$python" "$script" "$work/import/rows.xlsx" 0 \
            --sql target "$columns" >/dev/null
        cat "$work/time"
    }
    x_ours=(); x_alone=(); x_ratios=()
    for round in $(seq 1 "$rounds"); do
        if ((round % 2)); then
            read -r a _ < <(imp_ours excel "$work/import/rows.xlsx"); b=$(excel_alone)
        else
            b=$(excel_alone); read -r a _ < <(imp_ours excel "$work/import/rows.xlsx")
        fi
        x_ours+=("$a"); x_alone+=("$b"); x_ratios+=("$(echo "$a / $b" | bc -l)")
        printf 'round %d: vadrel Excel import %5.2f s | converter alone %5.2f s\n' "$round" "$a" "$b"
    done
    printf 'Excel import of %d rows, medians: vadrel %.2f s, converter alone %.2f s; median of the per-round ratios %.2f\n' \
        "$excel_rows" "$(median "${x_ours[@]}")" "$(median "${x_alone[@]}")" \
        "$(median "${x_ratios[@]}")"
else
    echo "Excel import: skipped, $python has no openpyxl"
fi
fi
