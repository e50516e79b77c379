#!/usr/bin/env bash
# make_large_calendar's command line: help and wrong arguments write nothing.
set -u
tool=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
fail=0
check() {  # expected exit code, then the arguments
    local want=$1
    shift
    "$tool" "$@" >out.txt 2>err.txt
    local got=$?
    if [ "$got" != "$want" ]; then
        echo "make_large_calendar $*: exit $got, expected $want" >&2
        fail=1
    fi
}
check 0 --help
grep -q '^usage: make_large_calendar FILE \[EVENTS\]' out.txt || { echo "--help: no usage on stdout" >&2; fail=1; }
check 0 -h
check 2
check 2 --verbose
check 2 -o big.kal
check 2 big.kal 0
check 2 big.kal 16381
check 2 big.kal 12ab
check 2 big.kal 10 extra
grep -q '^usage:' err.txt || { echo "a wrong call shows no usage" >&2; fail=1; }
if [ -n "$(ls -A | grep -v -x -e out.txt -e err.txt)" ]; then
    echo "a call that should write nothing wrote: $(ls -A)" >&2
    fail=1
fi
check 0 ./-dash.kal 3
check 0 small.kal 5
for f in ./-dash.kal small.kal; do
    [ -s "$f" ] || { echo "$f was not written" >&2; fail=1; }
done
exit $fail
