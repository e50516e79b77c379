#!/usr/bin/python3
"""novek-ical sync against real CalDAV servers on 127.0.0.1: Radicale (also
over TLS with a self-signed certificate) and Xandikos. Two machines (two
homes, two calendar files) sync with the same collection; another client
edits and deletes on the server with plain HTTP requests. khal reads the
vdir that a sync with a folder writes.

usage: sync_servers_test.py NOVEK_ICAL KAL_EDIT NOVEK_CLI
"""
import glob
import hashlib
import http.client
import http.server
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import xml.etree.ElementTree as ET

ICAL, KAL_EDIT, CLI = sys.argv[1:4]
FAILURES = []


def check(cond, what):
    if not cond:
        FAILURES.append(what)
        print("FAIL:", what, flush=True)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_listening(port, proc, seconds=20):
    deadline = time.time() + seconds
    while time.time() < deadline:
        if proc.poll() is not None:
            raise RuntimeError("the server ended early")
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=0.5):
                return
        except OSError:
            time.sleep(0.1)
    raise RuntimeError("the server did not start")


def curl(*args, ca=None, user=None, inp=None):
    cmd = ["curl", "-s", "-S", "--max-time", "20", "-w", "\n%{http_code}"]
    if ca:
        cmd += ["--cacert", ca]
    if user:
        cmd += ["-u", user]
    r = subprocess.run(cmd + list(args), input=inp, capture_output=True, text=True, timeout=30)
    body, _, code = r.stdout.rpartition("\n")
    return int(code or 0), body


def lead_days(text):
    """The most days ahead that an alarm of an all-day item fires, as a
    person reads TRIGGER:-PnD or -P(n-1)DThhH (at a time of the day before)."""
    most = 0
    for m in re.finditer(r"^TRIGGER:-P(?:(\d+)W)?(?:(\d+)D)?(?:T(?:(\d+)H)?(?:(\d+)M)?)?\r?$",
                         text, re.M):
        w, d, h, mi = (int(x) if x else 0 for x in m.groups())
        seconds = ((w * 7 + d) * 24 + h) * 3600 + mi * 60
        most = max(most, -(-seconds // 86400))
    return most


class Server:
    def __init__(self, kind, root, tls=False):
        self.kind = kind
        self.port = free_port()
        self.log = os.path.join(root, kind + ".log")
        self.ca = None
        self.user = None
        scheme = "http"
        if kind == "radicale":
            users = os.path.join(root, "users")
            with open(users, "w") as f:
                f.write("alice:secret\n")
            conf = os.path.join(root, "radicale.conf")
            tls_lines = ""
            if tls:
                scheme = "https"
                cert, key = os.path.join(root, "cert.pem"), os.path.join(root, "key.pem")
                subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes",
                                "-keyout", key, "-out", cert, "-days", "2", "-subj",
                                "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"],
                               check=True, capture_output=True, timeout=60)
                self.ca = cert
                tls_lines = f"ssl = True\ncertificate = {cert}\nkey = {key}\n"
            with open(conf, "w") as f:
                f.write(f"[server]\nhosts = 127.0.0.1:{self.port}\n{tls_lines}"
                        f"[auth]\ntype = htpasswd\nhtpasswd_filename = {users}\n"
                        f"htpasswd_encryption = plain\n"
                        f"[storage]\nfilesystem_folder = {root}/store\n"
                        f"[logging]\nlevel = info\n")
            cmd = ["/usr/bin/python3", "-m", "radicale", "--config", conf]
            self.user = "alice:secret"
            self.url = f"{scheme}://127.0.0.1:{self.port}/alice/cal/"
        else:
            cmd = ["xandikos", "--defaults", "-d", os.path.join(root, "data"), "-l",
                   "127.0.0.1", "-p", str(self.port)]
            self.url = f"http://127.0.0.1:{self.port}/user/calendars/calendar/"
        self.logfile = open(self.log, "w")
        self.proc = subprocess.Popen(cmd, stdout=self.logfile, stderr=subprocess.STDOUT)
        wait_listening(self.port, self.proc)
        if kind == "radicale":
            code, _ = curl("-X", "MKCALENDAR", self.url, ca=self.ca, user=self.user)
            check(code == 201, f"MKCALENDAR on {kind}: {code}")

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
        self.logfile.close()

    def writes_logged(self):
        with open(self.log, errors="replace") as f:
            text = f.read()
        return len(re.findall(r'\b(PUT|DELETE) (request|/)', text))

    def items(self):
        """href -> (etag, text), read with PROPFIND and GET."""
        code, body = curl("-X", "PROPFIND", "-H", "Depth: 1", "-H",
                          "Content-Type: application/xml", "--data",
                          '<propfind xmlns="DAV:"><prop><getetag/></prop></propfind>',
                          self.url, ca=self.ca, user=self.user)
        check(code == 207, f"PROPFIND {code}")
        out = {}
        path = urllib.parse.urlparse(self.url).path
        for resp in ET.fromstring(body).findall("{DAV:}response"):
            href = resp.find("{DAV:}href").text
            if href.rstrip("/") == path.rstrip("/"):
                continue
            etag = resp.find(".//{DAV:}getetag")
            code, text = curl(self.item_url(href), ca=self.ca, user=self.user)
            out[href] = (etag.text if etag is not None else None, text)
        return out

    def item_url(self, href):
        return urllib.parse.urljoin(self.url, href)

    def find(self, summary):
        for href, (etag, text) in self.items().items():
            if re.search(r"^SUMMARY:" + re.escape(summary) + r"\r?$", text, re.M):
                return href, etag, text
        return None, None, None

    def put(self, href, text, etag=None):
        headers = ["-H", "Content-Type: text/calendar"]
        headers += ["-H", f"If-Match: {etag}"] if etag else ["-H", "If-None-Match: *"]
        return curl("-X", "PUT", *headers, "--data-binary", "@-", self.item_url(href),
                    ca=self.ca, user=self.user, inp=text)[0]

    def delete(self, href, etag):
        return curl("-X", "DELETE", "-H", f"If-Match: {etag}", self.item_url(href),
                    ca=self.ca, user=self.user)[0]


class Machine:
    def __init__(self, root, name):
        self.home = os.path.join(root, name)
        os.makedirs(os.path.join(self.home, "run"), mode=0o700)
        self.env = dict(os.environ, HOME=self.home, XDG_STATE_HOME=self.home + "/state",
                        XDG_CONFIG_HOME=self.home + "/config", XDG_DATA_HOME=self.home + "/data",
                        XDG_RUNTIME_DIR=self.home + "/run", TZ="UTC")
        self.cal = os.path.join(self.home, "novek.kal")
        with open(os.path.join(self.home, ".netrc"), "w") as f:
            f.write("machine 127.0.0.1 login alice password secret\n")
        os.chmod(os.path.join(self.home, ".netrc"), 0o600)
        self.edit("new")

    def edit(self, *args):
        subprocess.run([KAL_EDIT, self.cal, *args], check=True, env=self.env, timeout=30)

    def sync(self, server, *extra, expect=0):
        cmd = [ICAL, "sync", self.cal, server.url if isinstance(server, Server) else server]
        if isinstance(server, Server) and server.ca:
            cmd += ["--ca", server.ca]
        # The lock against a running novek is one per user, whatever the
        # home: while another test runs a novek, wait for it.
        for _ in range(240):
            r = subprocess.run(cmd + list(extra), env=self.env, capture_output=True, text=True,
                               timeout=120)
            if "is running" not in r.stderr and "is writing the calendar" not in r.stderr:
                break
            time.sleep(0.5)
        check(r.returncode == expect,
              f"sync exit {r.returncode}, expected {expect}: {r.stdout}{r.stderr}")
        return r.stdout + r.stderr

    def events(self):
        r = subprocess.run([CLI, "events", self.cal], env=self.env, capture_output=True,
                           text=True, timeout=30, check=True)
        return sorted(r.stdout.splitlines())

    def digest(self):
        with open(self.cal, "rb") as f:
            return hashlib.sha256(f.read()).hexdigest()


def two_machines(server, root, label):
    print(f"== {label}: {server.url}", flush=True)
    a, b = Machine(root, "a"), Machine(root, "b")
    a.edit("add", "Geburtstag Oma", "03.05", "0", "1", "3")
    a.edit("add", "Zahnarzt", "10.02", "2027")
    a.edit("add", "Urlaub", "14.07", "2027", "5")
    a.edit("add", "Neujahr", "01.01", "0", "1", "0", "1")
    a.sync(server)
    b.sync(server)
    check(a.events() == b.events() and len(a.events()) == 4, f"{label}: b got a's events")

    # Edits on a: text, date, lead days, a new event; a deletion on b.
    a.edit("set", "Zahnarzt", "text", "Zahnarzt Dr. Müller")
    a.edit("set", "Urlaub", "date", "21.07")
    a.edit("set", "Geburtstag Oma", "lead", "7")
    a.edit("add", "Hochzeitstag", "29.02", "0")
    b.edit("delete", "Neujahr")
    items_before = len(server.items())
    a.sync(server)
    b.sync(server)
    a.sync(server)
    check(a.events() == b.events(), f"{label}: both machines agree:\n{a.events()}\n{b.events()}")
    check(len(a.events()) == 4 and not any("Neujahr" in e for e in a.events()),
          f"{label}: the deletion on b reached a: {a.events()}")
    check(len(server.items()) == items_before, f"{label}: edits stayed edits on the server")
    check(any("21.07." in e and "D05" in e and "Urlaub" in e for e in b.events()),
          f"{label}: the moved date arrived: {b.events()}")
    _, _, oma = server.find("Geburtstag Oma")
    check(oma is not None and lead_days(oma) == 7, f"{label}: the lead days arrived: {oma}")

    # Another client edits on the server: the event changes in place.
    href, etag, text = server.find("Urlaub")
    check(server.put(href, text.replace("SUMMARY:Urlaub", "SUMMARY:Urlaub am Meer"), etag)
          in (200, 201, 204), f"{label}: PUT by another client")
    out = a.sync(server)
    check("1 changed" in out.splitlines()[1], f"{label}: the server's edit is a change: {out}")
    check(any("Urlaub am Meer" in e for e in a.events()) and len(a.events()) == 4,
          f"{label}: the server's edit arrived in place: {a.events()}")

    # A deletion on the server stays deleted.
    href, etag, _ = server.find("Hochzeitstag")
    check(server.delete(href, etag) in (200, 204), f"{label}: DELETE by another client")
    a.sync(server)
    a.sync(server)
    b.sync(server)
    check(not any("Hochzeitstag" in e for e in a.events() + b.events()),
          f"{label}: the server's deletion stayed: {a.events()}")
    check(server.find("Hochzeitstag")[0] is None, f"{label}: not uploaded again")

    # What Novek cannot hold stays on the server, untouched; a name in
    # Cyrillic keeps its letters when only the lead days change here.
    weekly = ("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//t//EN\r\nBEGIN:VEVENT\r\n"
              "UID:weekly-1\r\nDTSTAMP:20260101T000000Z\r\nDTSTART;VALUE=DATE:20270104\r\n"
              "RRULE:FREQ=WEEKLY\r\nSUMMARY:Sport\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
    cyr = ("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//t//EN\r\nBEGIN:VEVENT\r\n"
           "UID:cyr-1\r\nDTSTAMP:20260101T000000Z\r\nDTSTART;VALUE=DATE:20000918\r\n"
           "DTEND;VALUE=DATE:20000919\r\nRRULE:FREQ=YEARLY\r\nSUMMARY:День рождения\r\n"
           "DESCRIPTION:kept by the server\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
    check(server.put("weekly-1.ics", weekly) in (200, 201, 204), "PUT weekly")
    check(server.put("cyr-1.ics", cyr) in (200, 201, 204), "PUT cyrillic")
    out = a.sync(server)
    check("Sport" in out and "kept on the server only" in out, f"{label}: server-only told: {out}")
    check(not any("Sport" in e for e in a.events()), f"{label}: the weekly event not imported")
    check(any("18.09." in e and "?" in e for e in a.events()),
          f"{label}: the Cyrillic name came as '?': {a.events()}")
    b.sync(server)

    # Nothing to do: no request that writes, the same bytes.
    writes, da, db = server.writes_logged(), a.digest(), b.digest()
    before = server.items()
    a.sync(server)
    b.sync(server)
    a.sync(server)
    check(server.writes_logged() == writes, f"{label}: a sync with nothing to do wrote")
    check(a.digest() == da and b.digest() == db, f"{label}: a sync with nothing to do "
          "changed a calendar file")
    check(server.items() == before, f"{label}: the server's items stayed as they were")

    cyr_here = next(e.split("\t")[2] for e in a.events() if "18.09." in e)
    a.edit("set", cyr_here, "lead", "2")
    a.sync(server)
    _, _, text = server.find("День рождения")
    check(text is not None and lead_days(text) == 2 and "kept by the server" in text,
          f"{label}: the merged edit kept the server's name and description: {text}")
    check(server.find("Sport")[0] is not None, f"{label}: the weekly item is still there")

    # Both sides change the same event: the server wins, the local version
    # is told and logged.
    href, etag, text = server.find("Zahnarzt Dr. Müller")
    server.put(href, text.replace("Zahnarzt Dr. Müller", "Zahnarzt Dr. Meier"), etag)
    a.edit("set", "Zahnarzt Dr. Müller", "lead", "4")
    out = a.sync(server)
    check("conflicts" in out and "Zahnarzt Dr. Müller" in out,
          f"{label}: the conflict was told in full: {out}")
    check(any("Dr. Meier" in e for e in a.events()), f"{label}: the server's version won")
    logs = [f for f in os.listdir(a.home + "/state/novek") if f.endswith(".conflicts")]
    check(len(logs) == 1 and "Müller" in open(a.home + "/state/novek/" + logs[0]).read(),
          f"{label}: the local version is in the conflict log")

    # Errors: a wrong password and a collection that is no calendar change nothing.
    if server.user:
        da = a.digest()
        with open(a.home + "/.netrc", "w") as f:
            f.write("machine 127.0.0.1 login alice password wrong\n")
        a.edit("add", "Neu", "05.05", "0")
        da = a.digest()
        out = a.sync(server, expect=1)
        check("refused the user name or password" in out, f"{label}: wrong password told: {out}")
        check(a.digest() == da, f"{label}: a failed sync left the calendar")
        os.chmod(a.home + "/.netrc", 0o644)
        out = a.sync(server, expect=1)
        check("chmod 600" in out, f"{label}: a .netrc open to others is refused: {out}")
        with open(a.home + "/.netrc", "w") as f:
            f.write("machine 127.0.0.1 login alice password secret\n")
        os.chmod(a.home + "/.netrc", 0o600)
    shutil.rmtree(a.home)
    shutil.rmtree(b.home)


def not_a_calendar(server, root):
    m = Machine(root, "c")
    parent = server.url.rstrip("/").rsplit("/", 1)[0] + "/"
    top = server.url.split("/", 3)
    top = "/".join(top[:3]) + "/"
    for url in (parent, top):
        out = m.sync(url, *(["--ca", server.ca] if server.ca else []), expect=1)
        check("no calendar" in out, f"a collection that is no calendar is told: {out}")
        # The server's root leads through the principal to the calendar home.
        check(f"the calendars there:\n  {server.url}" in out,
              f"{url}: the calendars there are named: {out}")
    out = m.sync(f"http://127.0.0.1:{free_port()}/cal/", expect=1)
    check("cannot talk with" in out, f"no server is told: {out}")
    shutil.rmtree(m.home)


def tls_without_ca(server, root):
    m = Machine(root, "d")
    r = subprocess.run([ICAL, "sync", m.cal, server.url, "--dry-run"], env=m.env,
                       capture_output=True, text=True, timeout=60)
    check(r.returncode == 1 and "certificate" in (r.stdout + r.stderr).lower(),
          f"a self-signed server without --ca is refused: {r.stdout}{r.stderr}")
    shutil.rmtree(m.home)


def khal_reads_vdir(root):
    m = Machine(root, "k")
    m.edit("add", "Geburtstag Opa", "12.01", "0")
    m.edit("add", "Konzert", "20.03", "2027", "2")
    vdir = os.path.join(root, "vdir")
    os.makedirs(vdir)
    m.sync(vdir)
    # The export names the items as the sync does.
    r = subprocess.run([ICAL, "export", m.cal], env=m.env, capture_output=True, text=True,
                       timeout=60)
    exported = set(re.findall(r"^UID:(.*?)\r?$", r.stdout, re.M))
    synced = set()
    for name in os.listdir(vdir):
        with open(os.path.join(vdir, name)) as f:
            synced |= set(re.findall(r"^UID:(.*?)\r?$", f.read(), re.M))
    check(len(synced) == 2 and synced <= exported,
          f"the export uses the sync's UIDs: {synced} in {exported}")
    conf = os.path.join(root, "khal.conf")
    with open(conf, "w") as f:
        f.write(f"[calendars]\n[[novek]]\npath = {vdir}\n[locale]\ntimeformat = %H:%M\n"
                "dateformat = %Y-%m-%d\nlongdateformat = %Y-%m-%d\ndatetimeformat = "
                "%Y-%m-%d %H:%M\nlongdatetimeformat = %Y-%m-%d %H:%M\n"
                f"[sqlite]\npath = {root}/khal.db\n")
    r = subprocess.run(["khal", "-c", conf, "list", "--format", "{start-date} {title}",
                        "2027-01-01", "2027-12-31"], env=m.env, capture_output=True,
                       text=True, timeout=60)
    check("2027-01-12 Geburtstag Opa" in r.stdout and "2027-03-20 Konzert" in r.stdout,
          f"khal reads the vdir: {r.stdout}{r.stderr}")


class Misbehaving(http.server.BaseHTTPRequestHandler):
    """Answers as the first folder of the path says: /fail/ with 500, /junk/
    with a 207 that is no XML, /cut/ with a 207 cut short, /silent/ not at
    all, /midway/ as an empty calendar collection that refuses every PUT."""
    protocol_version = "HTTP/1.1"
    MULTI = ('<?xml version="1.0" encoding="utf-8"?>\n<D:multistatus xmlns:D="DAV:" '
             'xmlns:C="urn:ietf:params:xml:ns:caldav">')

    def log_message(self, *args):
        pass

    def answer(self, code, body=""):
        data = body.encode()
        self.send_response(code)
        self.send_header("Content-Type", "application/xml; charset=utf-8")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def handle_one(self):
        length = int(self.headers.get("Content-Length") or 0)
        self.rfile.read(length)
        mode = self.path.strip("/").split("/")[0]
        if mode == "fail":
            self.answer(500, "broken")
        elif mode == "junk":
            self.answer(207, "this is no XML at all")
        elif mode == "cut":
            self.answer(207, self.MULTI + "<D:response><D:href>/cut/cal/</D:href><D:propstat>")
        elif mode == "silent":
            time.sleep(40)
            self.close_connection = True
        elif self.command == "PUT":
            self.answer(507, "no room")
        else:
            self.answer(207, self.MULTI + f"<D:response><D:href>{self.path}</D:href><D:propstat>"
                        "<D:prop><D:resourcetype><D:collection/><C:calendar/></D:resourcetype>"
                        "<D:getetag>\"c1\"</D:getetag></D:prop>"
                        "<D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>"
                        "</D:multistatus>")

    do_PROPFIND = do_REPORT = do_PUT = do_GET = do_DELETE = handle_one


class DigestProxy(http.server.BaseHTTPRequestHandler):
    """Lets a request through to the server behind it only with HTTP Digest
    (RFC 7616, qop=auth, MD5) of alice:secret, as a server set up for Digest
    alone asks."""
    protocol_version = "HTTP/1.1"
    REALM = "novek test"
    NONCE = "a1b2c3d4e5f6"
    behind = None  # "127.0.0.1", port

    def log_message(self, *args):
        pass

    def authorized(self):
        h = self.headers.get("Authorization", "")
        if not h.startswith("Digest "):
            return False
        fields = {k: quoted or bare
                  for k, quoted, bare in re.findall(r'(\w+)=(?:"([^"]*)"|([^,\s]*))', h[7:])}
        md5 = lambda t: hashlib.md5(t.encode()).hexdigest()
        ha1 = md5(f"alice:{self.REALM}:secret")
        ha2 = md5(f"{self.command}:{fields.get('uri', '')}")
        want = md5(f"{ha1}:{fields.get('nonce')}:{fields.get('nc')}:{fields.get('cnonce')}:"
                   f"{fields.get('qop')}:{ha2}")
        return (fields.get("username") == "alice" and fields.get("nonce") == self.NONCE
                and fields.get("uri") == self.path and fields.get("response") == want)

    def handle_one(self):
        body = self.rfile.read(int(self.headers.get("Content-Length") or 0))
        if not self.authorized():
            self.send_response(401)
            self.send_header("WWW-Authenticate", f'Digest realm="{self.REALM}", '
                             f'nonce="{self.NONCE}", qop="auth", algorithm=MD5')
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        conn = http.client.HTTPConnection(*self.behind, timeout=30)
        headers = {k: v for k, v in self.headers.items()
                   if k.lower() not in ("authorization", "host", "connection")}
        conn.request(self.command, self.path, body=body, headers=headers)
        r = conn.getresponse()
        data = r.read()
        self.send_response(r.status)
        for k, v in r.getheaders():
            if k.lower() not in ("content-length", "connection", "transfer-encoding", "server",
                                 "date"):
                self.send_header(k, v)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)
        conn.close()

    do_PROPFIND = do_REPORT = do_PUT = do_GET = do_DELETE = do_OPTIONS = handle_one


def digest_only(server, root):
    """A server that takes Digest alone: the sync switches to it."""
    print("== Digest only, in front of " + server.url, flush=True)
    DigestProxy.behind = ("127.0.0.1", server.port)
    proxy = http.server.ThreadingHTTPServer(("127.0.0.1", 0), DigestProxy)
    proxy.daemon_threads = True
    threading.Thread(target=proxy.serve_forever, daemon=True).start()
    url = f"http://127.0.0.1:{proxy.server_address[1]}{urllib.parse.urlparse(server.url).path}"
    m = Machine(root, "f")
    try:
        m.edit("add", "Geburtstag Opa", "11.11", "0")
        before = len(server.items())
        out = m.sync(url)
        check("1 added" in out, f"digest: the event went up: {out}")
        check(len(server.items()) == before + 1, "digest: the item is on the server")
        m.edit("set", "Geburtstag Opa", "lead", "3")
        out = m.sync(url)
        check("1 changed" in out, f"digest: the edit went up: {out}")
        with open(m.home + "/.netrc", "w") as f:
            f.write("machine 127.0.0.1 login alice password wrong\n")
        out = m.sync(url, expect=1)
        check("refused the user name or password" in out, f"digest: a wrong password: {out}")
    finally:
        proxy.shutdown()
    shutil.rmtree(m.home)


def misbehaving_servers(root):
    print("== servers that fail", flush=True)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Misbehaving)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{server.server_address[1]}"
    m = Machine(root, "e")
    m.edit("add", "Geburtstag Oma", "03.05", "0")
    digest = m.digest()
    try:
        for mode, told in (("fail", "500"), ("junk", "no XML"), ("cut", "no XML"),
                           ("silent", "no answer"), ("midway", "507")):
            start = time.monotonic()
            out = m.sync(f"{base}/{mode}/cal/", "--timeout", "1", expect=1)
            took = time.monotonic() - start
            check(told in out, f"{mode}: the failure is told: {out}")
            check(m.digest() == digest, f"{mode}: the calendar is as it was")
            states = glob.glob(m.home + "/state/novek/*.state")
            check(not states, f"{mode}: no sync state was written: {states}")
            # libcurl counts the request it sent as progress for a few seconds.
            check(took < 20, f"{mode}: the sync gave up in time ({took:.1f} s)")
    finally:
        server.shutdown()
    shutil.rmtree(m.home)


def main():
    root = tempfile.mkdtemp(prefix="novek-sync-")
    servers = []
    try:
        for kind, tls in (("radicale", False), ("xandikos", False), ("radicale", True)):
            sub = os.path.join(root, f"{kind}{'-tls' if tls else ''}")
            os.makedirs(sub)
            s = Server(kind, sub, tls)
            servers.append(s)
            two_machines(s, sub, f"{kind}{' over TLS' if tls else ''}")
            not_a_calendar(s, sub)
            if kind == "xandikos":
                digest_only(s, sub)
            if tls:
                tls_without_ca(s, sub)
        khal_reads_vdir(root)
        misbehaving_servers(root)
    finally:
        for s in servers:
            s.stop()
        shutil.rmtree(root, ignore_errors=True)
    print(f"{len(FAILURES)} failures")
    return 1 if FAILURES else 0


sys.exit(main())
