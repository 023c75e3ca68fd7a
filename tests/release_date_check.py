#!/usr/bin/env python3
"""The release's date and time as cmake/release_date.cmake reads them off
the newest entry of a changelog: the date the manual page shows, and the
seconds since 1970 that every packed file is given; SOURCE_DATE_EPOCH in
the environment in their place; and a changelog that does not fit refused,
saying why. The expected seconds are those `date -d` gives for each date.

usage: release_date_check.py SOURCE_DIR"""
import os
import subprocess
import sys
import tempfile

SOURCE = sys.argv[1]
ENTRY = "compound ({version}) unstable; urgency=medium\n\n  * A release.\n\n -- a <b@c.invalid>  {date}\n"
# The signature line's date, the date shown, the seconds since 1970 (UTC).
DATES = [
    ("Tue, 22 Dec 2026 00:00:00 +0000", "2026-12-22", 1797897600),
    ("Thu, 01 Jan 1970 00:00:00 +0000", "1970-01-01", 0),
    ("Tue, 29 Feb 2000 13:14:15 +0530", "2000-02-29", 951810255),  # a leap day, east of UTC
    ("Wed, 1 Mar 2023 23:59:59 -0800", "2023-03-01", 1677743999),  # one digit; the next day in UTC
    ("Sat, 31 Jan 2026 10:00:00 +0100", "2026-01-31", 1769850000),  # January: the year before March
    ("Fri, 31 Dec 2099 23:59:59 +0000", "2099-12-31", 4102444799),
]
failures = 0


def read(changelog, version="1.0.0", environment=None):
    """compound_release_date run on `changelog`: status, and what it said."""
    with tempfile.TemporaryDirectory() as scratch:
        path = os.path.join(scratch, "changelog")
        with open(path, "w", encoding="utf-8") as written:
            written.write(changelog)
        script = os.path.join(scratch, "read.cmake")
        with open(script, "w", encoding="utf-8") as written:
            written.write(f'include("{SOURCE}/cmake/release_date.cmake")\n'
                          f'compound_release_date("{path}" "{version}")\n'
                          'message("${COMPOUND_DATE} ${COMPOUND_SOURCE_DATE_EPOCH}")\n')
        env = {name: value for name, value in os.environ.items() if name != "SOURCE_DATE_EPOCH"}
        result = subprocess.run(["cmake", "-P", script], env={**env, **(environment or {})},
                                capture_output=True, text=True, check=False)
    return result.returncode, " ".join(result.stderr.split())


def expect(what, result, status, said):
    global failures
    if result[0] != status or said not in result[1]:
        failures += 1
        print(f"FAIL: {what}: status {result[0]}, said {result[1]!r} (want {status}, {said!r})")


for date, shown, seconds in DATES:
    expect(date, read(ENTRY.format(version="1.0.0", date=date)), 0, f"{shown} {seconds}")
expect("SOURCE_DATE_EPOCH given", read(ENTRY.format(version="1.0.0", date=DATES[0][0]),
                                       environment={"SOURCE_DATE_EPOCH": "12"}), 0, "2026-12-22 12")
expect("SOURCE_DATE_EPOCH not a number", read(ENTRY.format(version="1.0.0", date=DATES[0][0]),
                                              environment={"SOURCE_DATE_EPOCH": "1e9"}),
       1, "SOURCE_DATE_EPOCH is not a number of seconds: 1e9")
expect("an entry for another version", read(ENTRY.format(version="0.9.0", date=DATES[0][0])),
       1, "does not begin with an entry for 1.0.0")
expect("no month of that name", read(ENTRY.format(version="1.0.0", date="Tue, 22 Dez 2026 00:00:00 +0000")),
       1, "no month named Dez")
expect("no time zone", read(ENTRY.format(version="1.0.0", date="Tue, 22 Dec 2026 00:00:00")),
       1, "no date in its first entry's last line")
cases = len(DATES) + 5
print(f"{cases - failures} passed, {failures} failed")
sys.exit(1 if failures else 0)
