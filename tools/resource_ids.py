#!/usr/bin/env python3
"""The resource IDs of each program as its resource script and the headers it includes write
them, checked before anything is compiled:

  resource_ids.py --check [STAMP] [--root DIR]

fails, naming the symbols and their files, on two resources of one kind with one ID in one
program (strings, icons, bitmaps, dialogs, and the controls of each dialog), and on an ID outside
its group's range. A group is a comment followed by #define lines; its comment gives its fixed
IDs and the range new ones are taken from ("fixed 101, 110-112; new ones from 113 to 199"). The
ranges of one kind in one program must not meet, nor hold another group's fixed IDs.
"""
import re
import sys
from dataclasses import dataclass, field
from pathlib import Path

from catalogue import split_arguments

# Each program by its resource script, with the setup's own files, which the remover's must not
# reach.
PROGRAMS = [
    ("the setup", "res/setup.rc", ()),
    ("the remover", "uninstall/uninstall.rc", ("res/resource.h", "res/setup.rc")),
]
# The kind of resource each prefix names.
PREFIXES = [("AFX_IDS_", "string"), ("IDS_", "string"), ("IDD_", "dialog"), ("IDC_", "control"),
            ("IDI_", "icon"), ("IDB_", "bitmap")]
KIND_WORDS = {"string": "strings", "dialog": "dialogs", "control": "controls", "icon": "icons",
              "bitmap": "bitmaps"}
# The IDs of <windows.h> a template may give its controls.
SYSTEM_IDS = {"IDOK": 1, "IDCANCEL": 2, "IDABORT": 3, "IDRETRY": 4, "IDIGNORE": 5, "IDYES": 6,
              "IDNO": 7, "IDCLOSE": 8, "IDHELP": 9}
# Template statements whose control ID comes first; in every other one it follows the text.
ID_FIRST = {"EDITTEXT", "COMBOBOX", "LISTBOX", "SCROLLBAR"}
CONTROL_STATEMENTS = ID_FIRST | {"CONTROL", "LTEXT", "RTEXT", "CTEXT", "PUSHBUTTON", "DEFPUSHBUTTON",
                                 "CHECKBOX", "AUTOCHECKBOX", "RADIOBUTTON", "AUTORADIOBUTTON",
                                 "STATE3", "AUTO3STATE", "GROUPBOX", "PUSHBOX", "ICON"}
NUMBER = r"\d+(?:-\d+)?"


@dataclass
class Define:
    name: str
    value: int
    where: str   # the header


@dataclass
class Group:
    where: str
    title: str              # its comment's first words, for the messages
    fixed: set = field(default_factory=set)
    new: tuple = None       # (first, last)
    defines: list = field(default_factory=list)


def kind_of(name):
    return next((kind for prefix, kind in PREFIXES if name.startswith(prefix)), None)


def numbers(text):
    out = set()
    for item in re.findall(NUMBER, text):
        first, _, last = item.partition("-")
        out.update(range(int(first), int(last or first) + 1))
    return out


def spoken(items):
    items = list(items)
    return items[0] if len(items) == 1 else ", ".join(items[:-1]) + " and " + items[-1]


class Sources:
    def __init__(self, root):
        self.root = Path(root)
        self.problems = []

    def text(self, path):
        return (self.root / path).read_text(encoding="cp1252")

    def closure(self, script):
        """Every file of ours `script` includes, itself first, with the file that includes each."""
        found, pending = {script: None}, [script]
        while pending:
            path = pending.pop(0)
            for m in re.finditer(r'^\s*#\s*include\s+"([^"]+)"', self.text(path), re.M):
                name = m.group(1)
                if not (self.root / name).is_file():
                    name = str(Path(path).parent / m.group(1))
                if not (self.root / name).is_file():
                    self.problems.append(f'{path}: it includes "{m.group(1)}", which is not there')
                elif name not in found:
                    found[name] = path
                    pending.append(name)
        return found

    def header(self, path):
        """The numeric #define lines of a header, in groups."""
        groups, comment, group = [], [], None
        for line in self.text(path).splitlines():
            stripped = line.strip()
            if stripped.startswith("//"):
                if group is not None:
                    comment, group = [], None
                comment.append(stripped[2:].strip())
                continue
            m = re.match(r"#\s*define\s+(\w+)\s+(-?\d+|0x[0-9A-Fa-f]+)\s*$", stripped)
            if m:
                if group is None:
                    words = " ".join(comment)
                    group = Group(path, re.split(r"[,:;.(]", words)[0].strip() or "(no comment)")
                    fixed = re.search(rf"fixed ({NUMBER}(?:(?:, | and ){NUMBER})*)", words)
                    if fixed:
                        group.fixed = numbers(fixed.group(1))
                    new = re.search(r"new ones from (\d+) to (\d+)", words)
                    if new:
                        group.new = (int(new.group(1)), int(new.group(2)))
                    groups.append(group)
                group.defines.append(Define(m.group(1), int(m.group(2), 0), path))
            elif not stripped:
                comment, group = [], None
        return groups

    def statements(self, path):
        """The resources a script declares: (kind, symbol, dialog) for each string of its tables,
        icon, bitmap and dialog, and each control of a dialog's template."""
        text = re.sub(r"//[^\n]*", "", self.text(path))
        out = []
        for block in re.finditer(r"^\s*STRINGTABLE\b.*?^\s*BEGIN\b(.*?)^\s*END\b", text, re.S | re.M):
            for m in re.finditer(r'^\s*(\w+)\s*,?\s*"', block.group(1), re.M):
                out.append(("string", m.group(1), None))
        for m in re.finditer(r"^\s*(\w+)\s+(ICON|BITMAP)\b", text, re.M):
            out.append((m.group(2).lower(), m.group(1), None))
        for m in re.finditer(r"^\s*(\w+)\s+DIALOG(?:EX)?\b.*?^\s*BEGIN\b(.*?)^\s*END\b", text, re.S | re.M):
            out.append(("dialog", m.group(1), None))
            controls = []
            for line in m.group(2).splitlines():
                word = line.split(None, 1)[0] if line.strip() else ""
                if word in CONTROL_STATEMENTS:
                    controls.append([word, line.strip()[len(word):]])
                elif controls and word:
                    controls[-1][1] += " " + line.strip()
            for word, rest in controls:
                args = split_arguments(rest)
                index = 0 if word in ID_FIRST else 1
                if len(args) > index:
                    out.append(("control", args[index], m.group(1)))
        return out


def check_program(sources, program, script, forbidden):
    problems = sources.problems
    files = sources.closure(script)
    for path in forbidden:
        if path in files:
            problems.append(f"{files[path]}: {program} includes {path}, the setup's own")
    groups = [g for path in files if path.endswith(".h") for g in sources.header(path)]
    defines = {}
    for g in groups:
        for d in g.defines:
            if d.name in defines and defines[d.name].value != d.value:
                problems.append(f"{defines[d.name].where} and {d.where}: {d.name} is defined as "
                                f"{defines[d.name].value} and {d.value}")
            defines.setdefault(d.name, d)

    # Each new ID in its group's range; the ranges of one kind kept apart.
    for g in groups:
        kinds = {kind_of(d.name) for d in g.defines}
        for d in g.defines:
            if kind_of(d.name) is None:
                problems.append(f"{d.where}: {d.name} is no resource ID the check knows: a name starts with "
                                + spoken(p for p, _ in PREFIXES))
        if None in kinds:
            continue
        if len(kinds) > 1:
            problems.append(f'{g.where}: the group "{g.title}" mixes ' + spoken(sorted(KIND_WORDS[k] for k in kinds)))
            continue
        kind = kinds.pop()
        if g.new is None:
            problems.append(f'{g.where}: the group "{g.title}" gives no range for new {KIND_WORDS[kind]} '
                            '("new ones from ... to ..." in its comment)')
            continue
        a, b = g.new
        for d in g.defines:
            if d.value not in g.fixed and not a <= d.value <= b:
                problems.append(f"{d.where}: {d.name} is {kind} {d.value}, outside its group's range of new "
                                f'{KIND_WORDS[kind]}, {a} to {b} ("{g.title}")')
        for other in groups[groups.index(g) + 1:]:
            if {kind_of(d.name) for d in other.defines} != {kind}:
                continue
            where = spoken(dict.fromkeys([g.where, other.where]))
            if other.new and a <= other.new[1] and other.new[0] <= b:
                problems.append(f"{where}: the ranges of new {KIND_WORDS[kind]} {a} to {b} and {other.new[0]} to "
                                f"{other.new[1]} meet in {program}")
            for inner, outer in ((g, other), (other, g)):
                inside = sorted(n for n in inner.fixed if outer.new and outer.new[0] <= n <= outer.new[1])
                if inside:
                    problems.append(f"{where}: the range of new {KIND_WORDS[kind]} {outer.new[0]} to {outer.new[1]} "
                                    f"holds the fixed {spoken(str(n) for n in inside)} of {inner.where} in {program}")

    # What holds each ID: the symbols of each kind, by the headers and by the resources declared.
    holders, declared = {}, {}

    def hold(kind, dialog, name, value, where):
        names = holders.setdefault((kind, dialog, value), {})
        names.setdefault(name, where)

    for d in defines.values():
        kind = kind_of(d.name)
        if kind and kind != "control":
            hold(kind, None, d.name, d.value, d.where)
    for path in files:
        if not path.endswith(".rc"):
            continue
        for kind, symbol, dialog in sources.statements(path):
            if symbol in ("-1", "IDC_STATIC"):
                continue
            if symbol in defines:
                value, where = defines[symbol].value, defines[symbol].where
            elif symbol in SYSTEM_IDS and kind == "control":
                value, where = SYSTEM_IDS[symbol], "windows.h"
            elif re.fullmatch(r"\d+", symbol):
                value, where = int(symbol), path
            else:
                problems.append(f"{path}: {symbol} is defined in no header of {program}")
                continue
            hold(kind, dialog, symbol, value, where)
            if kind != "control":
                declared.setdefault((kind, symbol), []).append(path)
    for (kind, dialog, value), names in holders.items():
        if len(names) > 1:
            where = spoken(dict.fromkeys(names.values()))
            what = f"control {value} of {dialog}" if dialog else f"{kind} {value}"
            problems.append(f"{where}: {spoken(names)} are {'both' if len(names) == 2 else 'all'} {what} in {program}")
    for (kind, symbol), paths in declared.items():
        if len(paths) > 1:
            problems.append(f"{spoken(dict.fromkeys(paths))}: {kind} {symbol} is declared {len(paths)} times "
                            f"in {program}")


def check(root):
    """The problems found, each once, in the order found."""
    sources = Sources(root)
    for program, script, forbidden in PROGRAMS:
        check_program(sources, program, script, forbidden)
    return list(dict.fromkeys(sources.problems))


def main(args):
    root = Path(__file__).resolve().parent.parent
    if "--root" in args:
        i = args.index("--root")
        root, args = Path(args[i + 1]), args[:i] + args[i + 2:]
    if args[:1] != ["--check"] or len(args) > 2:
        print(__doc__, file=sys.stderr)
        return 2
    problems = check(root)
    for line in problems:
        print(f"resource IDs: {line}", file=sys.stderr)
    if problems:
        return 1
    # A stamp for the build to know the check passed on these sources.
    if len(args) == 2:
        Path(args[1]).write_text("checked\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
