#!/usr/bin/env bash
# novek-ical sync beside vdirsyncer 0.19, in one run against Radicale (or
# Xandikos) on 127.0.0.1: the first upload of a large calendar into an empty collection,
# both clients at the same time, then syncs with nothing to do, the two
# taking turns. vdirsyncer uploads the same events, from the vdir that
# `novek-ical sync FILE DIR` writes, into a collection of its own.
#
# usage: [SERVER=xandikos] [PRELOAD=1] bench/sync_compare.sh BUILD_DIR [EVENTS [RUNS]]
#        (defaults 16380, 5)
#
# Radicale's cost of a new item grows with the items the collection holds
# (it looks for the UID among them all), so a first upload of 16,380 items
# takes each client hours. With PRELOAD=1 the servers start instead with the
# items of the vdir, copied into their folders, and each client's first sync
# pairs them with its own (vdirsyncer's vdir then holds the items as its
# server serves them): the figures of a sync with nothing to do then come
# in minutes.
set -euo pipefail
build=$(realpath "${1:?usage: sync_compare.sh BUILD_DIR [EVENTS [RUNS]]}")
events=${2:-16380}
runs=${3:-5}
work=$(mktemp -d /tmp/novek-sync-bench.XXXXXX)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

# One server for each client, alike in all but the port and the folder:
# Radicale takes a write at a time and each write costs it more the more
# items the collection holds, so the two first uploads can run side by
# side only on two servers. SERVER=xandikos measures against Xandikos,
# which reads an item the slower the more the repository holds (about a
# quarter of a second each at 16,380), so it suits smaller calendars.
server=${SERVER:-radicale}
echo "alice:secret" >"$work/users"
declare -A coll folder
for c in novek vdirsyncer; do
    port=$(/usr/bin/python3 -c 'import socket;s=socket.socket();s.bind(("127.0.0.1",0));print(s.getsockname()[1])')
    if [ "$server" = xandikos ]; then
        xandikos --defaults -d "$work/store-$c" -l 127.0.0.1 -p "$port" >"$work/xandikos-$c.log" 2>&1 &
        coll[$c]="http://127.0.0.1:$port/user/calendars/calendar/"
        folder[$c]="$work/store-$c/user/calendars/calendar"
    else
        cat >"$work/radicale-$c.conf" <<CONF
[server]
hosts = 127.0.0.1:$port
[auth]
type = htpasswd
htpasswd_filename = $work/users
htpasswd_encryption = plain
[storage]
filesystem_folder = $work/store-$c
[logging]
level = warning
CONF
        /usr/bin/python3 -m radicale --config "$work/radicale-$c.conf" >"$work/radicale-$c.log" 2>&1 &
        coll[$c]="http://127.0.0.1:$port/alice/$c/"
        folder[$c]="$work/store-$c/collection-root/alice/$c"
    fi
    pids+=($!)
    for _ in $(seq 100); do
        curl -s -o /dev/null "http://127.0.0.1:$port/" && break
        sleep 0.1
    done
    if [ "$server" != xandikos ]; then
        curl -s -f -o /dev/null -u alice:secret -X MKCALENDAR "${coll[$c]}"
    fi
done
# The items a server holds.
held() {
    if [ "$server" = xandikos ]; then
        git -C "${folder[$1]}" ls-tree --name-only HEAD 2>/dev/null | grep -c '\.ics$' || true
    else
        ls "${folder[$1]}" | grep -c '\.ics$' || true
    fi
}

export HOME="$work/home" XDG_STATE_HOME="$work/home/state" XDG_CONFIG_HOME="$work/home/config"
export XDG_RUNTIME_DIR="$work/home/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
printf 'machine 127.0.0.1 login alice password secret\n' >"$HOME/.netrc"
chmod 600 "$HOME/.netrc"

"$build/bench/make_large_calendar" "$work/big.kal" "$events"
cp "$work/big.kal" "$work/vdir.kal"
mkdir -p "$work/vdir"
"$build/src/ical/novek-ical" sync "$work/vdir.kal" "$work/vdir" >/dev/null
items=$(ls "$work/vdir" | wc -l)
echo "calendar: $events events, $items items in the vdir"

cat >"$work/vdirsyncer.conf" <<CONF
[general]
status_path = "$work/vdirsyncer-status/"
[pair bench]
a = "bench_local"
b = "bench_remote"
collections = null
conflict_resolution = "a wins"
[storage bench_local]
type = "filesystem"
path = "$work/vdir/"
fileext = ".ics"
[storage bench_remote]
type = "caldav"
url = "${coll[vdirsyncer]}"
username = "alice"
password = "secret"
CONF

seconds() {
    local start end
    start=$(date +%s.%N)
    local err
    err=$(mktemp "$work/err.XXXXXX")
    "$@" >/dev/null 2>"$err" || { cat "$err" >&2; return 1; }
    end=$(date +%s.%N)
    echo "$end - $start" | bc
}
median() { sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }

novek_sync=("$build/src/ical/novek-ical" sync "$work/big.kal" "${coll[novek]}")
vdirsyncer_sync=(vdirsyncer -c "$work/vdirsyncer.conf" sync)

vdirsyncer -c "$work/vdirsyncer.conf" discover >/dev/null 2>&1 </dev/null || true
first="first upload"
if [ "${PRELOAD:-0}" = 1 ]; then
    first="first sync, pairing"
    for c in novek vdirsyncer; do
        cp "$work/vdir"/*.ics "${folder[$c]}/"
        if [ "$server" = xandikos ]; then
            # Xandikos serves what the repository's last commit holds.
            git -C "${folder[$c]}" add -- '*.ics'
            git -C "${folder[$c]}" -c user.name=bench -c user.email=bench@localhost \
                commit -q -m "the items, preloaded"
        fi
        # Radicale reads new files into its cache on the first request.
        curl -s -f -o /dev/null -u alice:secret -X PROPFIND -H "Depth: 1" --max-time 3600 \
            "${coll[$c]}"
    done
    # Radicale serves an item in an order of its own, and vdirsyncer takes
    # an item whose text differs for a conflict and writes it again: its
    # vdir gets the items as its server serves them. Xandikos serves the
    # bytes it was given.
    if [ "$server" != xandikos ]; then
        for f in "$work/vdir"/*.ics; do
            name=$(basename "$f")
            printf 'url = "%s%s"\noutput = "%s"\n' "${coll[vdirsyncer]}" "$name" "$f"
        done >"$work/get.curl"
        curl -s -f -u alice:secret -K "$work/get.curl"
    fi
fi
echo "$first, both at once:"
seconds "${novek_sync[@]}" >"$work/n.first" &
n_job=$!
seconds "${vdirsyncer_sync[@]}" >"$work/v.first" &
v_job=$!
wait "$n_job"
wait "$v_job"
n_first=$(cat "$work/n.first")
v_first=$(cat "$work/v.first")
echo "  novek-ical  $n_first s"
echo "  vdirsyncer  $v_first s"
for c in novek vdirsyncer; do
    echo "  items on the server in $c: $(held "$c")"
done

echo "sync with nothing to do ($runs runs each, alternating):"
: >"$work/n.txt"
: >"$work/v.txt"
for _ in $(seq "$runs"); do
    seconds "${novek_sync[@]}" >>"$work/n.txt"
    seconds "${vdirsyncer_sync[@]}" >>"$work/v.txt"
done
n_noop=$(median <"$work/n.txt")
v_noop=$(median <"$work/v.txt")
echo "  novek-ical  median $n_noop s  ($(tr '\n' ' ' <"$work/n.txt"))"
echo "  vdirsyncer  median $v_noop s  ($(tr '\n' ' ' <"$work/v.txt"))"
echo "ratios (vdirsyncer / novek-ical): $first $(echo "scale=2; $v_first / $n_first" | bc)," \
    "nothing to do $(echo "scale=2; $v_noop / $n_noop" | bc)"
