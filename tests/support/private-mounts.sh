#!/usr/bin/env bash
# Runs a test program in a mount namespace of its own where the system allows that (as root),
# so that a small filesystem it mounts to see what a full disk does is seen by nothing else and
# goes away with it. VADREL_PRIVATE_MOUNTS=1 tells the program it may mount.
if unshare --mount --propagation private true 2>/dev/null; then
    export VADREL_PRIVATE_MOUNTS=1
    exec unshare --mount --propagation private "$@"
fi
exec "$@"
