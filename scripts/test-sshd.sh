#!/usr/bin/env bash
# A throwaway sshd on 127.0.0.1 for the tunnel tests (needs root, openssh-server, openssh-client).
#   test-sshd.sh start DIR   starts sshd with its own host key and config in DIR at a free port.
#                            It creates a test account of its own with a random password and an
#                            authorised client key, and writes into DIR:
#                              port, user, password    what to log in with
#                              id_ed25519              the client key (no passphrase)
#                              known_hosts             the server's host key line for [127.0.0.1]:port
#                              wrong_known_hosts       the same host with a different key
#   test-sshd.sh stop DIR    stops it, removes the test account and DIR
set -euo pipefail
cmd=$1
DIR=$(realpath -m "$2")

free_port() {
    /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

stop_server() {
    local pid user
    pid=$(cat "$DIR/sshd.pid" 2>/dev/null || true)
    if [ -n "$pid" ] && kill -TERM "$pid" 2>/dev/null; then
        for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -KILL "$pid" 2>/dev/null || true
    fi
    user=$(cat "$DIR/user" 2>/dev/null || true)
    # -f: sessions of a killed client may still be closing.
    [ -n "$user" ] && userdel -f -r "$user" >/dev/null 2>&1 || true
}

case $cmd in
start)
    stop_server # a server left behind by an interrupted run
    rm -rf "$DIR"
    mkdir -p "$DIR"
    chmod 700 "$DIR"
    mkdir -p /run/sshd # sshd's privilege-separation folder
    PORT=$(free_port)
    # An account of this run only: a fixed one would clash with a parallel run and stay behind
    # with a known password. The shell is nologin, the tunnels need none.
    U="vtun_$(od -An -N4 -tx4 /dev/urandom | tr -d ' \n')"
    PW="pw-$(od -An -N12 -tx4 /dev/urandom | tr -d ' \n')"
    echo "$U" >"$DIR/user"
    useradd -m -s /usr/sbin/nologin "$U"
    echo "$U:$PW" | chpasswd # also unlocks the account: a locked one is refused even with a key
    (umask 077 && echo "$PW" >"$DIR/password")
    ssh-keygen -q -t ed25519 -N '' -C vadrel-test-host -f "$DIR/host_ed25519_key"
    ssh-keygen -q -t ed25519 -N '' -C vadrel-test-other -f "$DIR/other_host_key"
    ssh-keygen -q -t ed25519 -N '' -C vadrel-test-client -f "$DIR/id_ed25519"
    # sshd reads authorized_keys as the account itself, so it lives in the account's home.
    H=$(getent passwd "$U" | cut -d: -f6)
    install -d -m 700 -o "$U" -g "$U" "$H/.ssh"
    install -m 600 -o "$U" -g "$U" "$DIR/id_ed25519.pub" "$H/.ssh/authorized_keys"
    echo "[127.0.0.1]:$PORT $(cut -d' ' -f1,2 "$DIR/host_ed25519_key.pub")" >"$DIR/known_hosts"
    echo "[127.0.0.1]:$PORT $(cut -d' ' -f1,2 "$DIR/other_host_key.pub")" >"$DIR/wrong_known_hosts"
    cat >"$DIR/sshd_config" <<CFG
Port $PORT
ListenAddress 127.0.0.1
HostKey $DIR/host_ed25519_key
PidFile $DIR/sshd.pid
AuthorizedKeysFile .ssh/authorized_keys
UsePAM no
PasswordAuthentication yes
KbdInteractiveAuthentication no
PubkeyAuthentication yes
PermitRootLogin no
AllowTcpForwarding yes
AllowUsers $U
LogLevel VERBOSE
CFG
    /usr/sbin/sshd -t -f "$DIR/sshd_config"
    /usr/sbin/sshd -f "$DIR/sshd_config" -E "$DIR/sshd.log" </dev/null
    for i in $(seq 1 100); do
        if ssh-keyscan -T 1 -p "$PORT" 127.0.0.1 >/dev/null 2>&1; then
            echo "$PORT" >"$DIR/port"
            echo "sshd ready on 127.0.0.1:$PORT after $i polls"
            exit 0
        fi
        sleep 0.1
    done
    echo "sshd failed to start" >&2
    cat "$DIR/sshd.log" >&2 || true
    exit 1
    ;;
stop)
    stop_server
    rm -rf "$DIR"
    ;;
*)
    echo "usage: $0 start|stop DIR" >&2
    exit 2
    ;;
esac
