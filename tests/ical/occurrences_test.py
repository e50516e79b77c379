#!/usr/bin/python3
"""The days on which calendar programs show an exported calendar are the days
on which Novek shows its events.

Writes a calendar with a yearly event for every day and month that the editor
allows (1 to 31 in every month) and one-time events, exports it with
novek-ical, expands the export with recurring_ical_events (over python's
icalendar, a reader independent of libical) and compares the days of each
year with those that `novek-cli reminders` names. calcurse, a calendar
program of its own, must import the export and list the events on their days.

usage: occurrences_test.py NOVEK_CLI NOVEK_ICAL
"""
import datetime
import os
import re
import struct
import subprocess
import sys
import tempfile

import icalendar
import recurring_ical_events

YEARS = [2023, 2024, 2025, 2028, 2100]  # 2024, 2028 leap; 2100 is not


def text_field(text, width):
    data = text.encode("cp1252")
    assert len(data) < width
    return data + b"\0" * (width - len(data))


def kal_bytes(events, todos):
    """A format-5 calendar file, written from the file layout itself."""
    out = struct.pack("<H", 0x3001) + text_field("test calendar", 80) + struct.pack("<h", 5)
    out += struct.pack("<hhh", len(events), max(100, len(events)), 10)
    for e in events:
        out += text_field(e["text"], 51)
        out += struct.pack("<hh", e["day"] - 1, e["month"] - 1)
        out += text_field(e.get("year", "jedes"), 7)
        out += text_field(e.get("duration", "1"), 4)
        out += text_field(e.get("lead", ""), 4)
        out += struct.pack("<h", e.get("holiday", 0))
    out += b"\1"
    out += struct.pack("<hhh", len(todos), 100, 10)
    for t in todos:
        data = t.encode("cp1252")
        out += struct.pack("<H", len(data)) + data
    out += b"\0"
    return out


def events():
    evs = []
    for month in range(1, 13):
        for day in range(1, 32):
            evs.append({"text": "Y %02d.%02d." % (day, month), "day": day, "month": month})
    for year, day, month in [(2024, 29, 2), (2025, 29, 2), (2025, 31, 2), (2024, 31, 4),
                             (2028, 30, 2), (2100, 29, 2), (2023, 31, 12), (2025, 1, 1)]:
        evs.append({"text": "O %02d.%02d.%d" % (day, month, year), "day": day,
                    "month": month, "year": "%d" % year})
    evs.append({"text": "Urlaub", "day": 28, "month": 2, "duration": "7", "lead": "10",
                "holiday": 1})
    return evs


LABELS = {"*HEUTE*": 0, "Morgen": 1, "Überm.": 2}


def novek_days(cli, kal, env):
    """{description: {year: set of dates}} from the reminder lists of 1 January
    and 1 July of each year, each looking 365 days ahead."""
    days = {}
    for year in YEARS:
        for start in (datetime.date(year, 1, 1), datetime.date(year, 7, 1)):
            out = subprocess.run([cli, "--date", start.isoformat(), "--ahead", "365", "--back",
                                  "0", "--lang", "0", "reminders", kal],
                                 env=env, check=True, capture_output=True, text=True).stdout
            for line in out.splitlines()[2:]:
                date_text, label, text = line.split("\t")
                if label in LABELS:
                    offset = LABELS[label]
                else:
                    m = re.fullmatch(r"in (\d+) T\.", label)
                    assert m, line
                    offset = int(m.group(1))
                day = start + datetime.timedelta(days=offset)
                if day.year == year:
                    days.setdefault(text, {}).setdefault(year, set()).add(day)
    return days


def ical_days(ics):
    cal = icalendar.Calendar.from_ical(ics)
    days = {}
    for year in YEARS:
        for ev in recurring_ical_events.of(cal).between(datetime.date(year, 1, 1),
                                                        datetime.date(year + 1, 1, 1)):
            start = ev["DTSTART"].dt
            if start.year == year:
                days.setdefault(str(ev["SUMMARY"]), {}).setdefault(year, set()).add(start)
    return days


def check_calcurse(ics_path, work):
    """calcurse imports the export and lists each event on the days Novek shows it."""
    folder = os.path.join(work, "calcurse")
    os.makedirs(folder)
    imp = subprocess.run(["calcurse", "-D", folder, "-i", ics_path], capture_output=True,
                         text=True)
    assert imp.returncode == 0, imp.stdout + imp.stderr
    listed = {}
    for first in (datetime.date(2024, 1, 1), datetime.date(2025, 1, 1)):
        out = subprocess.run(["calcurse", "-D", folder, "-Q", "--input-datefmt", "4",
                              "--from", first.isoformat(),
                              "--days", "366" if first.year == 2024 else "365",
                              "--format-event", "%m\\n", "--format-recur-event", "%m\\n"],
                             capture_output=True, text=True, check=True).stdout
        day = None
        for line in out.splitlines():
            m = re.fullmatch(r"(\d\d)/(\d\d)/(\d\d):", line)
            if m:
                day = datetime.date(2000 + int(m.group(3)), int(m.group(1)), int(m.group(2)))
            elif not line[:1].isspace() and line.endswith(":"):
                day = None  # the to-do section
            elif line.strip() and day is not None:
                listed.setdefault(line.strip(), set()).add(day)
    return listed


def main():
    cli, ical = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as work:
        env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"),
                   HOME=work, TZ="Europe/Berlin")
        # The alarms fire at the notification time of the first lead day.
        os.makedirs(os.path.join(work, "config", "novek"))
        with open(os.path.join(work, "config", "novek", "novek.ini"), "w") as f:
            f.write("[Novek]\nNotifyTime=07:30\n")
        kal = os.path.join(work, "test.kal")
        with open(kal, "wb") as f:
            f.write(kal_bytes(events(), ["Brot", "Geschenk für Anna"]))
        ics_path = os.path.join(work, "export.ics")
        subprocess.run([ical, "export", kal, ics_path], env=env, check=True,
                       capture_output=True)
        with open(ics_path, "rb") as f:
            ics = f.read()

        expected = novek_days(cli, kal, env)
        got = ical_days(ics)
        failures = []
        for text in sorted(set(expected) | set(got)):
            for year in YEARS:
                e = sorted(expected.get(text, {}).get(year, set()))
                g = sorted(got.get(text, {}).get(year, set()))
                if e != g:
                    failures.append("%s in %d: novek-cli %s, iCalendar %s" % (text, year, e, g))
        # The cases that matter are there at all, and where they should be.
        assert expected["Y 29.02."][2025] == {datetime.date(2025, 3, 1)}
        assert expected["Y 29.02."][2024] == {datetime.date(2024, 2, 29)}
        assert expected["Y 31.02."][2100] == {datetime.date(2100, 3, 3)}
        assert expected["Y 31.04."][2024] == {datetime.date(2024, 5, 1)}
        assert len(expected) == 12 * 31 + 8 + 1, len(expected)

        cal = icalendar.Calendar.from_ical(ics)
        todos = sorted(str(t["SUMMARY"]) for t in cal.walk("VTODO"))
        if todos != ["Brot", "Geschenk für Anna"]:
            failures.append("to-dos: %s" % todos)
        urlaub = [e for e in cal.walk("VEVENT") if str(e["SUMMARY"]) == "Urlaub"][0]
        if (urlaub["DTEND"].dt - urlaub["DTSTART"].dt).days != 7:
            failures.append("Urlaub does not last 7 days")
        start = datetime.datetime.combine(urlaub["DTSTART"].dt, datetime.time())
        fires = [start + a["TRIGGER"].dt for a in urlaub.walk("VALARM")]
        want = datetime.datetime.combine(urlaub["DTSTART"].dt - datetime.timedelta(days=10),
                                         datetime.time(7, 30))
        if fires != [want]:
            failures.append("Urlaub's alarm fires at %s, not 10 days ahead at 07:30" % fires)
        if "HOLIDAY" not in urlaub["CATEGORIES"].to_ical().decode():
            failures.append("Urlaub is no holiday")

        # calcurse 4.7 ignores BYYEARDAY, which 29. to 31. February repeat by,
        # and shows them yearly on their first date; the other kinds it shows right.
        listed = check_calcurse(ics_path, work)
        for text in ["Y 15.03.", "Y 31.12.", "Y 01.01.", "Y 31.04.", "Y 31.06.", "O 31.04.2024",
                     "O 29.02.2025", "O 29.02.2024"]:
            want = set()
            for year in (2024, 2025):
                want |= expected.get(text, {}).get(year, set())
            if listed.get(text, set()) != want:
                failures.append("calcurse lists %s on %s, Novek on %s"
                                % (text, sorted(listed.get(text, set())), sorted(want)))
        if failures:
            print("\n".join(failures))
            sys.exit(1)
        print("occurrences agree for %d events over %s; calcurse agrees" % (len(expected), YEARS))


main()
