#!/usr/bin/env bash
# Output files reached through a link, written by a second user (nobody):
# novek-print --pdf and novek-ical export refuse a link that another user
# planted in a sticky folder open to everyone (exit status not 0, the file
# it points to unchanged, a message that names the file), and follow the
# user's own link and a link in a folder of the user's own.
# It needs root (to plant the link as a third user) and setpriv; it skips
# with exit code 77 where it cannot run.
# usage: foreign_link.sh NOVEK_PRINT NOVEK_ICAL CALENDAR
set -euo pipefail
novek_print=$1
novek_ical=$2
calendar=$3
if [ "$(id -u)" -ne 0 ] || ! command -v setpriv >/dev/null; then
    echo "skipped: needs root and setpriv"
    exit 77
fi
if ! setpriv --reuid=nobody --regid=nogroup --clear-groups test -x "$novek_print"; then
    echo "skipped: $novek_print is not reachable for nobody"
    exit 77
fi

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
chmod 755 "$dir"
home=$dir/home      # nobody's, as a home folder is
shared=$dir/shared  # sticky and open to everyone, as /tmp is
mkdir -p "$home/config/novek" "$home/out" "$shared"
chmod 1777 "$shared"
cp "$calendar" "$home/cal.kal"
printf 'important\n' >"$home/important.txt"
printf '[Novek]\nLanguage=1\n' >"$home/config/novek/novek.ini"
chown -R nobody:nogroup "$home"
attacker=4242
fail=0

as_nobody() {
    setpriv --reuid=nobody --regid=nogroup --clear-groups \
        env HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" "$@"
}
restore() { printf 'important\n' >"$home/important.txt"; }
# run NAME EXPECT(refused|followed) OUT COMMAND...
run() {
    local name=$1 expect=$2 out=$3 code
    shift 3
    set +e
    as_nobody "$@" >"$dir/out.txt" 2>"$dir/err.txt"
    code=$?
    set -e
    if [ "$expect" = refused ]; then
        [ "$code" -ne 0 ] || { echo "FAIL: $name: ended with 0"; fail=1; }
        grep -qx important "$home/important.txt" ||
            { echo "FAIL: $name: the file behind the link was replaced"; fail=1; }
        grep -qF "$out" "$dir/err.txt" ||
            { echo "FAIL: $name: the message does not name $out: $(cat "$dir/err.txt")"; fail=1; }
        grep -q "another user" "$dir/err.txt" ||
            { echo "FAIL: $name: the message does not say why: $(cat "$dir/err.txt")"; fail=1; }
        [ -L "$out" ] || { echo "FAIL: $name: the link is gone"; fail=1; }
    else
        [ "$code" -eq 0 ] || { echo "FAIL: $name: ended with $code: $(cat "$dir/err.txt")"; fail=1; }
        ! grep -qx important "$home/important.txt" ||
            { echo "FAIL: $name: the link was not followed"; fail=1; }
        [ -L "$out" ] || { echo "FAIL: $name: the link was replaced by a file"; fail=1; }
    fi
    restore
}

# Planted by another user in the sticky folder: refused.
ln -s "$home/important.txt" "$shared/report.pdf"
ln -s "$home/important.txt" "$shared/export.ics"
chown -h "$attacker:$attacker" "$shared/report.pdf" "$shared/export.ics"
run "novek-print, planted link" refused "$shared/report.pdf" \
    "$novek_print" events "$home/cal.kal" --pdf "$shared/report.pdf"
run "novek-ical, planted link" refused "$shared/export.ics" \
    "$novek_ical" export "$home/cal.kal" "$shared/export.ics"

# The user's own link in the same folder: followed.
as_nobody ln -s "$home/important.txt" "$shared/own.pdf"
as_nobody ln -s "$home/important.txt" "$shared/own.ics"
run "novek-print, own link" followed "$shared/own.pdf" \
    "$novek_print" events "$home/cal.kal" --pdf "$shared/own.pdf"
run "novek-ical, own link" followed "$shared/own.ics" \
    "$novek_ical" export "$home/cal.kal" "$shared/own.ics"

# Another user's link in a folder of the user's own: followed.
ln -s "$home/important.txt" "$home/out/report.pdf"
ln -s "$home/important.txt" "$home/out/export.ics"
chown -h "$attacker:$attacker" "$home/out/report.pdf" "$home/out/export.ics"
run "novek-print, link in own folder" followed "$home/out/report.pdf" \
    "$novek_print" events "$home/cal.kal" --pdf "$home/out/report.pdf"
run "novek-ical, link in own folder" followed "$home/out/export.ics" \
    "$novek_ical" export "$home/cal.kal" "$home/out/export.ics"

[ "$fail" -eq 0 ] && echo "all link cases passed"
exit "$fail"
