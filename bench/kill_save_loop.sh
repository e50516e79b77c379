#!/usr/bin/env bash
# Kills save_loop with SIGKILL at random moments while it saves the settings
# and a calendar, again and again, and checks after every kill that both
# files are whole and of one round each, and that the next save leaves no
# temporary file behind. Run by hand; it is no test with a time limit.
#
# usage: bench/kill_save_loop.sh [SAVE_LOOP [KILLS]]
#        (default build/bench/save_loop, 200 kills)
set -euo pipefail
bin=${1:-build/bench/save_loop}
kills=${2:-200}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# A settings file with a large part that is not ours, so that its
# replacement takes long enough to be hit by a kill.
{
    echo "[Andere]"
    for i in $(seq 1 20000); do echo "Zeile$i=ein Wert, der bleiben muss"; done
} >"$dir/novek.ini"
before=$(sed -n '/^\[Andere\]/,/^\[/p' "$dir/novek.ini" | head -20001 | md5sum)

temps() { find "$dir" -maxdepth 1 -name '.novek-save-*' | wc -l; }

left=0 most=0 torn=0 leftover=0
for k in $(seq 1 "$kills"); do
    "$bin" loop "$dir" &
    pid=$!
    # 5 to 200 ms: the first saves, and any moment inside later ones.
    sleep "0.$(printf '%03d' $((5 + RANDOM % 196)))"
    kill -9 "$pid"
    wait "$pid" 2>/dev/null || true
    n=$(temps)
    left=$((left + n))
    ((n > most)) && most=$n
    if ! "$bin" check "$dir" >/dev/null; then
        torn=$((torn + 1))
        echo "kill $k: torn or mixed: $("$bin" check "$dir" || true)"
    fi
    # The next save removes what the killed one left.
    "$bin" once "$dir"
    n=$(temps)
    if ((n != 0)); then
        leftover=$((leftover + 1))
        echo "kill $k: $n temporary files left after the next save"
    fi
done
after=$(sed -n '/^\[Andere\]/,/^\[/p' "$dir/novek.ini" | head -20001 | md5sum)
[ "$before" = "$after" ] || { echo "the lines that are not ours changed"; torn=$((torn + 1)); }

echo "kills: $kills"
echo "temporary files left by the kills: $left in all, at most $most at once"
echo "kills after which a file was torn or the settings mixed: $torn"
echo "kills after which the next save left a temporary file: $leftover"
echo "last state: $("$bin" check "$dir")"
[ "$torn" -eq 0 ] && [ "$leftover" -eq 0 ]
