#!/usr/bin/env bash
# Runs a command with a single-instance lock folder of its own.
#
# Every Novek program of a user takes its lock in one folder that follows
# from the user id alone (HOME/.local/state/novek of the password database,
# else /run/user/UID, else /tmp/novek-UID), whatever the environment says. A
# test that starts the programs would therefore meet the user's running
# novek and the other tests running beside it. In a mount namespace of its
# own the command gets an empty private folder (a small tmpfs) over that
# place, for itself and everything it starts, and NOVEK_OWN_LOCK_FOLDER=1
# says so. Where no folder can be mounted (without root, or without user
# namespaces), the command runs as it is, without that variable.
# usage: own_lock_folder.sh COMMAND [ARG...]
set -euo pipefail

if [ "${NOVEK_OWN_LOCK_FOLDER:-}" = 1 ]; then
    exec "$@"  # inside already
fi

uid=$(id -u)
home=$(getent passwd "$uid" | cut -d: -f6 || true)
folder=
if [ -n "$home" ] && [ -d "$home" ] && [ "$(stat -c %u "$home")" = "$uid" ]; then
    folder=$home/.local/state/novek
else
    folder=/tmp/novek-$uid
fi
mkdir -p "$(dirname "$folder")" 2>/dev/null || true
mkdir -p -m 0700 "$folder" 2>/dev/null || true

inner='if mount -t tmpfs -o mode=0700,size=1m novek-lock "$1" 2>/dev/null; then
           export NOVEK_OWN_LOCK_FOLDER=1
       else
           echo "own_lock_folder: cannot mount here; the command shares the user'"'"'s lock folder" >&2
       fi
       shift
       exec "$@"'
if [ -d "$folder" ]; then
    if [ "$uid" -eq 0 ]; then
        unshare --mount --propagation private true 2>/dev/null &&
            exec unshare --mount --propagation private bash -c "$inner" bash "$folder" "$@"
    else
        unshare --user --map-current-user --mount true 2>/dev/null &&
            exec unshare --user --map-current-user --mount bash -c "$inner" bash "$folder" "$@"
    fi
fi
echo "own_lock_folder: no mount namespace here; the command shares the user's lock folder" >&2
exec "$@"
