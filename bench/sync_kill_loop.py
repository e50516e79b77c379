#!/usr/bin/python3
"""Syncs killed with SIGKILL at random moments, again and again, while the
calendar and the server both change between the runs; then two complete
syncs, and the calendar and the server must hold exactly the events that
the changes left: nothing doubled, nothing lost, nothing deleted that was
kept.

usage: sync_kill_loop.py NOVEK_ICAL KAL_EDIT NOVEK_CLI [--kills N] [--events N]
                         [--server vdir|radicale] [--seed N]
e.g.   bench/sync_kill_loop.py build/src/ical/novek-ical build/tests/ical/kal_edit \
           build/src/cli/novek-cli --kills 1000 --events 500 --server radicale
"""
import argparse
import os
import random
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

p = argparse.ArgumentParser()
p.add_argument("ical")
p.add_argument("kal_edit")
p.add_argument("cli")
p.add_argument("--kills", type=int, default=100, help="syncs to kill (in at most 3 times as many runs)")
p.add_argument("--events", type=int, default=30)
p.add_argument("--server", choices=("vdir", "radicale"), default="vdir")
p.add_argument("--seed", type=int, default=None)
args = p.parse_args()
seed = args.seed if args.seed is not None else random.randrange(1 << 30)
rng = random.Random(seed)
print(f"seed {seed}", flush=True)

root = tempfile.mkdtemp(prefix="novek-kill-")
home = os.path.join(root, "home")
os.makedirs(os.path.join(home, "run"), mode=0o700)
env = dict(os.environ, HOME=home, XDG_STATE_HOME=home + "/state", XDG_CONFIG_HOME=home + "/c",
           XDG_RUNTIME_DIR=home + "/run", TZ="UTC")
cal = os.path.join(root, "novek.kal")
radicale = None


def run(cmd, **kw):
    return subprocess.run(cmd, env=env, capture_output=True, text=True, timeout=600, **kw)


def edit(*a):
    r = run([args.kal_edit, cal, *a])
    assert r.returncode == 0, r.stderr


def item(uid, summary, day):
    return ("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//kill//EN\r\nBEGIN:VEVENT\r\n"
            f"UID:{uid}\r\nDTSTAMP:20260101T000000Z\r\nDTSTART;VALUE=DATE:2000{day}\r\n"
            f"RRULE:FREQ=YEARLY\r\nSUMMARY:{summary}\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")


try:
    if args.server == "vdir":
        folder = os.path.join(root, "vdir")
        os.makedirs(folder)
        target = folder
    else:
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            port = s.getsockname()[1]
        with open(root + "/users", "w") as f:
            f.write("alice:secret\n")
        with open(root + "/radicale.conf", "w") as f:
            f.write(f"[server]\nhosts = 127.0.0.1:{port}\n[auth]\ntype = htpasswd\n"
                    f"htpasswd_filename = {root}/users\nhtpasswd_encryption = plain\n"
                    f"[storage]\nfilesystem_folder = {root}/store\n[logging]\nlevel = warning\n")
        radicale = subprocess.Popen(["/usr/bin/python3", "-m", "radicale", "--config",
                                     root + "/radicale.conf"], stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
        for _ in range(200):
            try:
                socket.create_connection(("127.0.0.1", port), timeout=0.2).close()
                break
            except OSError:
                time.sleep(0.1)
        target = f"http://127.0.0.1:{port}/alice/cal/"
        subprocess.run(["curl", "-s", "-f", "-u", "alice:secret", "-X", "MKCALENDAR", target],
                       check=True, timeout=30)
        folder = os.path.join(root, "store/collection-root/alice/cal")
        with open(home + "/.netrc", "w") as f:
            f.write(f"machine 127.0.0.1 login alice password secret\n")
        os.chmod(home + "/.netrc", 0o600)

    def server_put(name, text):
        if args.server == "vdir":
            tmp = os.path.join(folder, ".tmp-" + name)
            with open(tmp, "w", newline="") as f:
                f.write(text)
            os.rename(tmp, os.path.join(folder, name))
        else:
            subprocess.run(["curl", "-s", "-f", "-u", "alice:secret", "-X", "PUT", "-H",
                            "Content-Type: text/calendar", "--data-binary", "@-",
                            target + name], input=text, text=True, check=True, timeout=30,
                           stdout=subprocess.DEVNULL)

    def server_delete(name):
        if args.server == "vdir":
            os.unlink(os.path.join(folder, name))
        else:
            subprocess.run(["curl", "-s", "-f", "-u", "alice:secret", "-X", "DELETE",
                            target + name], check=True, timeout=30, stdout=subprocess.DEVNULL)

    def server_summaries():
        out = []
        for name in os.listdir(folder):
            if not name.endswith(".ics") or name.startswith("."):
                continue
            with open(os.path.join(folder, name), errors="replace") as f:
                out += re.findall(r"^SUMMARY:(.*?)\r?$", f.read(), re.M)
        return sorted(out)

    def calendar_summaries():
        r = run([args.cli, "events", cal])
        assert r.returncode == 0, r.stderr
        return sorted(line.split("\t")[2] for line in r.stdout.splitlines())

    # Model of what must be there at the end.
    local = {}    # id -> current text of events made here
    remote = {}   # file name -> text of items made on the server
    edit("new")
    for i in range(args.events):
        local[i] = f"A{i}"
        edit("add", f"A{i}", f"{1 + i % 28}.{1 + i % 12}", "0")
    next_id = args.events

    sync = [args.ical, "sync", cal, target]
    t0 = time.monotonic()
    r = run(sync)
    assert r.returncode == 0, r.stdout + r.stderr
    span = time.monotonic() - t0
    print(f"one full sync: {span:.3f} s", flush=True)

    kills = runs = 0
    while kills < args.kills and runs < 3 * args.kills:
        runs += 1
        # Changes on both sides, each on its own events, so no conflict arises.
        for _ in range(rng.randint(1, 3)):
            choice = rng.random()
            if choice < 0.3 or not local:
                local[next_id] = f"A{next_id}"
                edit("add", f"A{next_id}", f"{1 + next_id % 28}.{1 + next_id % 12}", "0")
                next_id += 1
            elif choice < 0.5:
                k = rng.choice(list(local))
                edit("set", local[k], "text", local[k] + "x")
                local[k] += "x"
            elif choice < 0.6:
                k = rng.choice(list(local))
                edit("delete", local[k])
                del local[k]
            elif choice < 0.85 or not remote:
                name = f"s{next_id}.ics"
                remote[name] = f"S{next_id}"
                server_put(name, item(f"s{next_id}", f"S{next_id}",
                                      f"{1 + next_id % 12:02d}{1 + next_id % 28:02d}"))
                next_id += 1
            else:
                name = rng.choice(list(remote))
                server_delete(name)
                del remote[name]
        proc = subprocess.Popen(sync, env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        time.sleep(rng.uniform(0, span))
        if proc.poll() is None:
            proc.send_signal(signal.SIGKILL)
            kills += 1
            span *= 1.1
        else:
            # Finished before the kill: aim earlier, so most runs die midway.
            span = max(span * 0.7, 0.002)
        proc.wait()
        # A kill during an item's write leaves the store's own temporary
        # file at worst; the items themselves are whole.
    print(f"{kills} syncs killed in {runs} runs", flush=True)
    if kills < args.kills:
        print(f"FAILED: only {kills} of {args.kills} syncs could be killed", flush=True)
        sys.exit(1)

    # A lock file that a kill left without its process id counts as stale
    # after half a second.
    time.sleep(1)
    for _ in range(2):
        r = run(sync)
        for _ in range(60):
            if "is running" not in r.stderr and "is writing" not in r.stderr:
                break
            print("note: the lock is held (another novek of this user?)", flush=True)
            time.sleep(1)
            r = run(sync)
        assert r.returncode == 0, r.stdout + r.stderr
    expected = sorted(list(local.values()) + list(remote.values()))
    here, there = calendar_summaries(), server_summaries()
    ok = here == expected and there == expected
    if not ok:
        print("expected:", expected)
        print("calendar:", here)
        print("server:  ", there)
    # And nothing more to do.
    before = open(cal, "rb").read()
    r = run(sync)
    ok = ok and r.returncode == 0 and "0 added, 0 changed, 0 deleted" in r.stdout
    ok = ok and open(cal, "rb").read() == before
    print(("converged: " if ok else "FAILED: ") + f"{len(expected)} events", flush=True)
    sys.exit(0 if ok else 1)
finally:
    if radicale:
        radicale.terminate()
        radicale.wait(10)
    shutil.rmtree(root, ignore_errors=True)
