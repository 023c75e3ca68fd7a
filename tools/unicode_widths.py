#!/usr/bin/env python3
"""Writes src/console/text/widths.inc, the characters from U+00A0 on that the
line editor takes: those a terminal draws in exactly one column, by Unicode's
own data (Debian's unicode-data package puts it in /usr/share/unicode).

A character is taken when all of these hold:
- Unicode gave it by version 14.0 (DerivedAge.txt). Today's C libraries know
  no later ones (glibc 2.36, whose widths tmux and others draw by, has
  Unicode 14.0), and tmux draws a character it does not know in no column.
- Its general category (UnicodeData.txt) is none of Mn and Me, the combining
  marks drawn over the character before; Cf, the format characters (joiners,
  direction marks, the soft hyphen), which some terminals draw in no column;
  Zl and Zp, the line and paragraph separators, which the C library does not
  draw; Cc, Cs and Cn.
- It is no Hangul medial vowel or final consonant (HangulSyllableType.txt, V
  and T), which join the syllable before.
- Its East Asian width (EastAsianWidth.txt) is neither W nor F: the wide
  characters, two columns.
- It is none of U+3248 to U+324F and U+4DC0 to U+4DFF, which Unicode calls
  ambiguous and narrow but the C library draws in two columns.

usage: tools/unicode_widths.py [--check] [DATA_FOLDER]
  Writes the table (from /usr/share/unicode unless told), or with --check
  says whether the table in the tree is the one the data gives: exit 0 if
  so, 1 if not, 77 without the data."""
import os
import sys

TABLE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "console", "text", "widths.inc"))
NEWEST = (14, 0)
NOT_DRAWN_ALONE = {"Mn", "Me", "Cf", "Zl", "Zp", "Cc", "Cs", "Cn"}
DRAWN_WIDE = [(0x3248, 0x324F), (0x4DC0, 0x4DFF)]


def fields(folder, name):
    """Each line of a data file of ranges: (first, last, its other fields)."""
    with open(os.path.join(folder, name), encoding="utf-8") as f:
        for line in f:
            line = line.split("#")[0].strip()
            if line:
                parts = [p.strip() for p in line.split(";")]
                first, _, last = parts[0].partition("..")
                yield int(first, 16), int(last or first, 16), parts[1:]


def version(folder, name):
    """The Unicode version a data file names on its first line."""
    with open(os.path.join(folder, name), encoding="utf-8") as f:
        first = f.readline()
    return first.strip("# \n").removeprefix(name.removesuffix(".txt") + "-").removesuffix(".txt")


def one_column(folder):
    """The code points from U+00A0 on that the line editor takes."""
    category = {}
    with open(os.path.join(folder, "UnicodeData.txt"), encoding="utf-8") as f:
        start = None
        for line in f:
            code, name, general = line.split(";")[:3]
            if name.endswith(", First>"):
                start = int(code, 16)
                continue
            for c in range(start if name.endswith(", Last>") else int(code, 16), int(code, 16) + 1):
                category[c] = general
    taken = set(c for c in category if c >= 0xA0 and category[c] not in NOT_DRAWN_ALONE)
    for first, last, (age,) in fields(folder, "DerivedAge.txt"):
        if tuple(int(n) for n in age.split(".")) > NEWEST:
            taken -= set(range(first, last + 1))
    for first, last, (kind,) in fields(folder, "HangulSyllableType.txt"):
        if kind in ("V", "T"):
            taken -= set(range(first, last + 1))
    for first, last, (width,) in fields(folder, "EastAsianWidth.txt"):
        if width in ("W", "F"):
            taken -= set(range(first, last + 1))
    for first, last in DRAWN_WIDE:
        taken -= set(range(first, last + 1))
    return taken


def runs(points):
    """The sorted code points as runs: (first, last)."""
    found = []
    for c in sorted(points):
        if found and found[-1][1] == c - 1:
            found[-1][1] = c
        else:
            found.append([c, c])
    return found


def table(folder):
    data = version(folder, "EastAsianWidth.txt")
    ranges = runs(one_column(folder))
    lines = [
        "// The characters from U+00A0 on that the line editor takes: those a terminal",
        "// draws in exactly one column, as tools/unicode_widths.py says. Written by it",
        f"// from the data of Unicode {data}, for the characters of Unicode"
        f" {NEWEST[0]}.{NEWEST[1]}: do not edit.",
        f"// {len(ranges)} runs of {sum(last - first + 1 for first, last in ranges)} characters, each its first and"
        " last code point.",
    ]
    for i in range(0, len(ranges), 4):
        lines.append(" ".join(f"{{ 0x{first:04X}, 0x{last:04X} }}," for first, last in ranges[i:i + 4]))
    return "\n".join(lines) + "\n"


def main(args):
    check = "--check" in args
    args = [a for a in args if a != "--check"]
    folder = args[0] if args else "/usr/share/unicode"
    if not os.path.exists(os.path.join(folder, "DerivedAge.txt")):
        print(f"no Unicode data in {folder} (Debian: apt-get install unicode-data)")
        return 77 if check else 1
    made = table(folder)
    if not check:
        with open(TABLE, "w", encoding="utf-8") as f:
            f.write(made)
        return 0
    with open(TABLE, encoding="utf-8") as f:
        kept = f.read()
    if kept != made:
        print(f"{TABLE} is not what {folder} gives: run tools/unicode_widths.py")
        return 1
    print(f"{TABLE}: as the data gives it")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
