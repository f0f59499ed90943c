#!/usr/bin/env bash
# A throwaway MariaDB server on 127.0.0.1 for the test suite.
#   test-mariadb.sh start DIR   starts a fresh server with its data in DIR at a free port,
#                               written to DIR/port once the server accepts logins
#   test-mariadb.sh stop DIR    stops it and removes DIR
#   test-mariadb.sh halt DIR    stops it and keeps DIR, as a server that went down
#   test-mariadb.sh resume DIR  starts a halted server again, on its data and its port
# Accounts: $VADREL_TEST_DB_USER / $VADREL_TEST_DB_PASSWORD (all privileges) over TCP.
# $VADREL_TEST_DB_BUFFER_POOL sets the InnoDB buffer pool (default 128M; benchmarks want their
# tables to fit). $VADREL_TEST_DB_OPTIONS, when set at start, holds more server options, one a line
# (--innodb-rollback-on-timeout, say); a resumed server runs with them again. $VADREL_TEST_DB_TIME_ZONE, when set, is the server's default time zone (else
# the system's).
set -euo pipefail
cmd=$1
DIR=$(realpath -m "$2")
DBU=${VADREL_TEST_DB_USER:-vadrel}
PW=${VADREL_TEST_DB_PASSWORD:-vadrel-Test-pw1}
as_user=()
[ "$(id -u)" = 0 ] && as_user=(--user=root) # mariadbd refuses to run as root without it
zone=()
[ -n "${VADREL_TEST_DB_TIME_ZONE:-}" ] && zone=(--default-time-zone="$VADREL_TEST_DB_TIME_ZONE")
options=()

free_port() {
    /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

stop_server() {
    local pid
    pid=$(cat "$DIR/mariadbd.pid" 2>/dev/null || cat "$DIR/launcher.pid" 2>/dev/null || true)
    if [ -n "$pid" ] && kill -TERM "$pid" 2>/dev/null; then
        for _ in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.1; done
        kill -KILL "$pid" 2>/dev/null || true
    fi
}

# Runs the server on the data in DIR at $PORT and waits until it accepts logins; then the port
# goes to DIR/port.
run_server() {
    # setsid and no inherited output: the test runner must not wait on the server's pipes.
    setsid mariadbd --no-defaults "${as_user[@]}" --datadir="$DIR/data" --tmpdir="$DIR/tmp" \
        --socket="$DIR/mysql.sock" --pid-file="$DIR/mariadbd.pid" --log-error="$DIR/error.log" \
        --port="$PORT" --bind-address=127.0.0.1 --skip-name-resolve \
        --innodb-buffer-pool-size="${VADREL_TEST_DB_BUFFER_POOL:-128M}" --innodb-log-file-size=64M --innodb-flush-log-at-trx-commit=2 \
        --max-connections=500 --max-allowed-packet=64M \
        --character-set-server=utf8mb4 --collation-server=utf8mb4_unicode_ci "${zone[@]}" \
        ${options[@]+"${options[@]}"} </dev/null >/dev/null 2>&1 &
    echo $! >"$DIR/launcher.pid"
    for i in $(seq 1 300); do
        if mariadb --no-defaults -h127.0.0.1 -P"$PORT" -u"$DBU" -p"$PW" -e 'SELECT 1' >/dev/null 2>&1; then
            echo "$PORT" >"$DIR/port"
            echo "mariadb ready on 127.0.0.1:$PORT after $i polls"
            exit 0
        fi
        kill -0 "$(cat "$DIR/launcher.pid")" 2>/dev/null || break
        sleep 0.1
    done
    echo "mariadb failed to start" >&2
    cat "$DIR/error.log" >&2 || true
    exit 1
}

case $cmd in
start)
    stop_server # a server left behind by an interrupted run
    rm -rf "$DIR"
    mkdir -p "$DIR/data" "$DIR/tmp"
    printf '%s' "${VADREL_TEST_DB_OPTIONS:-}" >"$DIR/options"
    mapfile -t options <"$DIR/options"
    PORT=$(free_port)
    # The bootstrap runs with grant tables off until FLUSH PRIVILEGES; no comments allowed in here.
    cat > "$DIR/init.sql" <<SQL
FLUSH PRIVILEGES;
CREATE USER '$DBU'@'%' IDENTIFIED BY '$PW';
GRANT ALL PRIVILEGES ON *.* TO '$DBU'@'%' WITH GRANT OPTION;
SQL
    # Its own temporary folder too: two instances may be set up at the same moment.
    mariadb-install-db --no-defaults "${as_user[@]}" --datadir="$DIR/data" --tmpdir="$DIR/tmp" \
        --skip-test-db --skip-name-resolve --force --auth-root-authentication-method=socket \
        --auth-root-socket-user="$(id -un)" --extra-file="$DIR/init.sql" >"$DIR/install.log" 2>&1 \
        || { cat "$DIR/install.log" >&2; exit 1; }
    run_server
    ;;
stop)
    stop_server
    rm -rf "$DIR"
    ;;
halt)
    stop_server
    ;;
resume)
    PORT=$(cat "$DIR/port")
    [ -f "$DIR/options" ] && mapfile -t options <"$DIR/options"
    run_server
    ;;
*)
    echo "usage: $0 start|stop|halt|resume DIR" >&2
    exit 2
    ;;
esac
