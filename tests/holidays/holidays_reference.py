#!/usr/bin/python3
"""Holds novek-cli's holiday sets against python3-holidays, an independent
implementation of the same laws, over 2000 to 2100 for every region that
both know. Where the law and that package differ (a day introduced or moved
after the package was made, or a day the package counts that the law does
not), the law wins and the case is named below; every named case must also
really occur, so that a list of excuses cannot grow stale."""
import datetime
import subprocess
import sys

import holidays

CLI = sys.argv[1]
YEARS = list(range(2000, 2101))


def reference(code):
    country, _, sub = code.partition("-")
    if country == "DE":
        return holidays.Germany(prov=sub or None, years=YEARS)
    if country == "AT":
        return holidays.Austria(years=YEARS)
    if country == "CH":
        return holidays.Switzerland(prov=sub or None, years=YEARS)
    if country == "FR":
        return holidays.France(years=YEARS)
    if country == "IT":
        return holidays.Italy(years=YEARS)
    if country == "ES":
        return holidays.Spain(years=YEARS)
    if code == "GB-ENG":
        return holidays.England(years=YEARS)
    if code == "GB-WLS":
        return holidays.Wales(years=YEARS)
    if code == "GB-SCT":
        return holidays.Scotland(years=YEARS)
    if code == "US":
        return holidays.UnitedStates(years=YEARS)
    raise KeyError(code)


def d(text):
    return datetime.date.fromisoformat(text)


def every(year_from, month, day, year_to=2100):
    return {datetime.date(y, month, day) for y in range(year_from, year_to + 1)}


# Named cases: region -> (days the law has and the package lacks,
#                         days the package has and the law lacks, reason).
LAW = {
    "US": [(lambda: {x for x in observed_us(2021, 6, 19)}, set(),
            "Juneteenth, a federal holiday since 2021")],
    "DE-BE": [({d("2020-05-08"), d("2025-05-08")}, set(),
               "Berlin's 75th and 80th anniversary of the liberation, 2020 and 2025")],
    "DE-MV": [(every(2023, 3, 8), set(),
               "International Women's Day in Mecklenburg-Vorpommern since 2023")],
    "IT": [(every(2026, 10, 4), set(),
            "St Francis of Assisi, a national holiday again since 2026")],
    "CH-GE": [(lambda: thursdays_after_first_sunday_of_september(), every(2000, 12, 12),
               "Geneva's law keeps the Jeune genevois; the Escalade is no public holiday")],
    "GB-SCT": [(lambda: st_andrews_substitutes(), every(2000, 11, 30, 2006),
                "St Andrew's Day is a bank holiday since the Act of 2007, moved to the Monday "
                "when it falls on a weekend")],
}
# The proclamations that moved or added bank holidays after the package was
# made, in all three parts of Great Britain.
UK_PROCLAIMED = ({d("2002-06-04"), d("2022-06-02"), d("2022-06-03"), d("2022-09-19"),
                  d("2023-05-08")}, {d("2002-05-27"), d("2022-05-30")},
                 "the spring bank holidays of 2002 and 2022 moved to June, the Platinum Jubilee, "
                 "the State Funeral of 2022 and the Coronation of 2023")
for uk in ("GB-ENG", "GB-WLS", "GB-SCT"):
    LAW.setdefault(uk, []).append(UK_PROCLAIMED)


def thursdays_after_first_sunday_of_september():
    out = set()
    for y in YEARS:
        x = datetime.date(y, 9, 1)
        while x.weekday() != 6:
            x += datetime.timedelta(days=1)
        out.add(x + datetime.timedelta(days=4))
    return out


def st_andrews_substitutes():
    out = set()
    for y in range(2007, 2101):
        x = datetime.date(y, 11, 30)
        if x.weekday() >= 5:
            out.add(x + datetime.timedelta(days=7 - x.weekday()))
    return out


def observed_us(year_from, month, day):
    out = set()
    for y in range(year_from, 2101):
        x = datetime.date(y, month, day)
        out.add(x)
        if x.weekday() == 5:
            out.add(x - datetime.timedelta(days=1))
        elif x.weekday() == 6:
            out.add(x + datetime.timedelta(days=1))
    return out


def ours(code):
    out = subprocess.run([CLI, "--lang", "1", "holidays", "list", code] + [str(y) for y in YEARS],
                         capture_output=True, text=True, check=True).stdout
    days = {}
    for line in out.splitlines():
        date, name = line.split("\t")
        days.setdefault(d(date), []).append(name)
    return days


def main():
    regions = subprocess.run([CLI, "holidays", "regions"], capture_output=True, text=True,
                             check=True).stdout.split("\n")
    codes = [r.split("\t")[0] for r in regions if r]
    failures = 0
    for code in codes:
        try:
            ref = reference(code)
        except KeyError:
            print(f"{code}: no reference")
            continue
        mine = ours(code)
        ref_days = {x for x in ref.keys() if 2000 <= x.year <= 2100}
        our_days = set(mine.keys())
        extra_ok, missing_ok = set(), set()
        for law_has, law_lacks, why in LAW.get(code, []):
            law_has = law_has() if callable(law_has) else law_has
            law_has = {x for x in law_has if 2000 <= x.year <= 2100} - ref_days
            law_lacks = {x for x in law_lacks if x in ref_days}
            if law_lacks & our_days:
                print(f"FAIL {code}: days the law does not have ({why}): {sorted(law_lacks & our_days)[:5]}")
                failures += 1
            if not law_has <= our_days:
                print(f"FAIL {code}: the law's days are missing ({why}): {sorted(law_has - our_days)[:5]}")
                failures += 1
            if not law_has and not law_lacks:
                print(f"FAIL {code}: the named case no longer differs: {why}")
                failures += 1
            extra_ok |= law_has
            missing_ok |= law_lacks
        extra = our_days - ref_days - extra_ok
        missing = ref_days - our_days - missing_ok
        if extra or missing:
            failures += 1
            print(f"FAIL {code}: not in the reference {sorted(extra)[:8]}; "
                  f"only in the reference {[(x, ref.get(x)) for x in sorted(missing)[:8]]}")
        else:
            print(f"ok {code}: {len(our_days)} days")
    print(f"{len(codes) - failures} passed, {failures} failed")
    return 1 if failures else 0


sys.exit(main())
