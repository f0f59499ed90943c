#!/usr/bin/env bash
# Runs one test program with a private home and private XDG folders, so that nothing it does
# touches the real user's settings or files. The folders are removed afterwards.
set -u
root=$(mktemp -d "${TMPDIR:-/tmp}/vadrel-test.XXXXXX")
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/home" "$root/config" "$root/data" "$root/cache" "$root/runtime" "$root/tmp"
chmod 700 "$root/runtime"
export HOME="$root/home" XDG_CONFIG_HOME="$root/config" XDG_DATA_HOME="$root/data"
export XDG_CACHE_HOME="$root/cache" XDG_RUNTIME_DIR="$root/runtime" TMPDIR="$root/tmp"
"$@"
