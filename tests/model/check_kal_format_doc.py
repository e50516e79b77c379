#!/usr/bin/env python3
"""Compares the tables of docs/kal_format.md with the layout in
model/kal_format.hpp, as kal_format_dump prints it.

usage: check_kal_format_doc.py KAL_FORMAT_DUMP DOC.md

For every format, the rows of the table under "## Format N" must give the
same parts, offsets, sizes and fields (the first bold word of the content),
in the same order, as the dump. Exit status 0 when they agree, 1 when not.
"""
import re
import subprocess
import sys


def doc_rows(path):
    rows = {}
    format_ = None
    with open(path, encoding="utf-8") as f:
        for line in f:
            heading = re.match(r"^## Format (\d+)\s*$", line)
            if heading:
                format_ = int(heading.group(1))
                rows.setdefault(format_, [])
                continue
            if line.startswith("## "):
                format_ = None
                continue
            if format_ is None or not line.startswith("|"):
                continue
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if len(cells) < 4 or cells[0] in ("Part", "") or set(cells[0]) <= set("-:"):
                continue
            field = re.search(r"\*\*([^*]+)\*\*", cells[3])
            if not field:
                sys.exit(f"{path}: format {format_}: a row without a bold field name: {line.strip()}")
            rows[format_].append((cells[0], cells[1], cells[2], field.group(1).lower()))
    return rows


def dump_rows(program):
    out = subprocess.run([program], check=True, capture_output=True, text=True).stdout
    rows = {}
    for line in out.splitlines():
        format_, part, offset, size, field = line.split("|")
        rows.setdefault(int(format_), []).append((part, offset, size, field))
    return rows


def main():
    program, doc = sys.argv[1], sys.argv[2]
    expected = dump_rows(program)
    found = doc_rows(doc)
    failures = 0
    for format_ in sorted(set(expected) | set(found)):
        want = expected.get(format_)
        have = found.get(format_)
        if want is None:
            print(f"FAIL: the page describes format {format_}, which the header does not know")
            failures += 1
            continue
        if not have:
            print(f"FAIL: the page has no table for format {format_}")
            failures += 1
            continue
        for i in range(max(len(want), len(have))):
            w = want[i] if i < len(want) else None
            h = have[i] if i < len(have) else None
            if w != h:
                print(f"FAIL: format {format_}, row {i + 1}: the header gives {w}, the page {h}")
                failures += 1
                break
    if failures:
        return 1
    print(f"PASS: the tables of {len(expected)} formats agree with the header")
    return 0


if __name__ == "__main__":
    sys.exit(main())
