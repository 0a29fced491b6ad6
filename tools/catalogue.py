#!/usr/bin/env python3
"""The catalogue as its sources write it: the rows of install/Catalogue.h, with the resources
(res/resource.h, res/titles.h, res/setup.rc, res/titles.rc, res/strings.rc) and the art
(tools/make-art.py) that every entry needs.

  catalogue.py --folders   the entries' folders in catalogue order, for the build
  catalogue.py --check     fails, naming the entry and the part, when an entry lacks a part

As a module, load() gives the entries to the checks from the Linux side.
"""
import importlib.util
import re
import sys
from dataclasses import dataclass, field
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
CATALOGUE = "install/Catalogue.h"
RESOURCE_H = "res/resource.h"
TITLES_H = "res/titles.h"
SETUP_RC = "res/setup.rc"
TITLES_RC = "res/titles.rc"
STRINGS_RC = "res/strings.rc"
MAKE_ART = "tools/make-art.py"

# The arguments of each kind of row (CATALOGUE_TITLE, CATALOGUE_DEMO), in order, with the part
# of the entry each one is.
ROWS = {
    "Title": ["folder", "name", "checkbox", "icon", "button", "label", "image", "pressed"],
    "Demo": ["folder", "fixed_name", "label_text", "button", "label", "image", "pressed"],
}
PARTS = {
    "folder": "folder", "name": "display name", "fixed_name": "display name", "checkbox": "checkbox",
    "icon": "icon", "button": "launch button", "label": "launch button's label",
    "label_text": "launch button's label text", "image": "button image", "pressed": "pressed button image",
}


class CatalogueError(Exception):
    pass


@dataclass
class Entry:
    kind: str                 # "title" or "demo"
    folder: str
    display_name: str = ""    # as the user reads it
    symbols: dict = field(default_factory=dict)  # part: resource symbol
    ids: dict = field(default_factory=dict)      # part: resource ID

    @property
    def is_title(self):
        return self.kind == "title"

    def art(self):
        """The pictures make-art.py draws for it: its icon (also the one on the medium) and its
        button's images."""
        return [f"{self.folder}.ico", f"{self.folder}.bmp", f"{self.folder}-pressed.bmp"]


def read(path, encoding="ascii"):
    return (ROOT / path).read_text(encoding=encoding)


def split_arguments(text):
    """Comma-separated arguments, commas inside quotes kept."""
    args, current, quoted = [], "", False
    for c in text:
        if c == '"':
            quoted = not quoted
        if c == "," and not quoted:
            args.append(current.strip())
            current = ""
        else:
            current += c
    if current.strip():
        args.append(current.strip())
    return args


def literal(arg):
    m = re.fullmatch(r'"([^"]*)"', arg)
    return m.group(1) if m else None


def rows():
    """(kind, arguments) of each row of the table, in order."""
    text = read(CATALOGUE)
    m = re.search(r"kCatalogue\[\]\s*=\s*\{(.*?)\n\};", text, re.S)
    if not m:
        raise CatalogueError(f"{CATALOGUE}: no table kCatalogue[] = {{ ... }};")
    found = []
    for row in re.finditer(r"CATALOGUE_(\w+)\((.*?)\)\s*,", m.group(1), re.S):
        kind = row.group(1).capitalize()
        if kind not in ROWS:
            raise CatalogueError(f"{CATALOGUE}: a row of an unknown kind {kind}")
        found.append((kind, split_arguments(" ".join(row.group(2).split()))))
    return found


def defines(path):
    return {m.group(1): int(m.group(2), 0)
            for m in re.finditer(r"^#define\s+(\w+)\s+(\d+|0x[0-9A-Fa-f]+)\s*$", read(path), re.M)}


def string_table(path):
    text = read(path, "cp1252")
    out = {}
    for block in re.finditer(r"^STRINGTABLE\s*\nBEGIN\n(.*?)^END", text, re.S | re.M):
        for m in re.finditer(r'^\s*(\w+)\s+"((?:[^"]|"")*)"', block.group(1), re.M):
            out[m.group(1)] = m.group(2).replace('""', '"')
    return out


def setup_rc():
    """The files of ICON and BITMAP statements by symbol, and each dialog's CONTROL statements
    as argument lists."""
    text = read(SETUP_RC)
    files = {(m.group(1), m.group(2)): m.group(3)
             for m in re.finditer(r'^(\w+)\s+(ICON|BITMAP)\s+"([^"]+)"', text, re.M)}
    dialogs = {}
    for m in re.finditer(r"^(\w+)\s+DIALOG(?:EX)?\b.*?^BEGIN\n(.*?)^END", text, re.S | re.M):
        controls = []
        for line in m.group(2).splitlines():
            if line.strip().startswith("CONTROL "):
                controls.append(line.strip()[len("CONTROL "):])
            elif controls and line.strip():
                controls[-1] += " " + line.strip()
        dialogs[m.group(1)] = [split_arguments(c) for c in controls]
    return files, dialogs


def art_names():
    spec = importlib.util.spec_from_file_location("make_art", ROOT / MAKE_ART)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return set(module.pictures())


def load(check=False):
    """The entries in catalogue order. With `check`, every missing part raises CatalogueError,
    which names the entry and the part."""
    # The titles' names are in a header of their own, which the remover includes too.
    headers = {part: TITLES_H if part == "name" else RESOURCE_H for part in PARTS}
    ids = {path: defines(path) for path in set(headers.values())}
    titles_rc, strings_rc = string_table(TITLES_RC), string_table(STRINGS_RC)
    files, dialogs = setup_rc()
    art = art_names() if check else set()
    problems = []
    entries = []
    for kind, args in rows():
        folder = literal(args[0]) if args else None
        label = f'{kind.lower()} "{folder or args[0] if args else "?"}"'
        names = ROWS[kind]
        if len(args) != len(names):
            problems.append(f"{CATALOGUE}: the row of the {label} has {len(args)} parts, not the "
                            f"{len(names)} a {kind.lower()} has: " + ", ".join(PARTS[n] for n in names))
            continue
        if folder is None or not re.fullmatch(r"[A-Za-z0-9_]+", folder):
            problems.append(f"{CATALOGUE}: the {label} has no plain folder name (a quoted name of letters, "
                            "digits and _, which the medium uses as it stands)")
            continue
        entry = Entry(kind.lower(), folder)
        for name, arg in zip(names[1:], args[1:]):
            if name == "fixed_name":
                entry.display_name = literal(arg) or ""
                if not entry.display_name:
                    problems.append(f"{CATALOGUE}: the {label} has no display name (a quoted name)")
                continue
            entry.symbols[name] = arg
            if arg not in ids[headers[name]]:
                problems.append(f"{headers[name]}: the {label} has no {PARTS[name]}: {arg} is not defined")
                continue
            entry.ids[name] = ids[headers[name]][arg]
        entries.append((entry, label))

    def lacks(entry, label, part, where):
        problems.append(f"{where}: the {label} has no {part}")

    def control(dialog, symbol, kind):
        """The CONTROL of `dialog` with `symbol` as its ID (or, for an icon, as its picture)."""
        for c in dialogs.get(dialog, []):
            if len(c) >= 4 and kind in c[3] and symbol in (c[0], c[1]):
                return c
        return None

    for entry, label in entries:
        s = entry.symbols
        if entry.is_title and "name" in s:
            entry.display_name = titles_rc.get(s["name"], "")
            if not entry.display_name:
                lacks(entry, label, f"display name: no string {s['name']} in its table", TITLES_RC)
        if not entry.is_title and "label_text" in s and not strings_rc.get(s["label_text"]):
            lacks(entry, label, f"launch button's label text: no string {s['label_text']}", STRINGS_RC)
        if not check:
            continue
        if entry.is_title:
            if "checkbox" in s and not control("IDD_SETUP", s["checkbox"], "BS_AUTOCHECKBOX"):
                lacks(entry, label, f"checkbox: IDD_SETUP holds no BS_AUTOCHECKBOX CONTROL {s['checkbox']}", SETUP_RC)
            if "icon" in s:
                if files.get((s["icon"], "ICON")) != f"{entry.folder}.ico":
                    lacks(entry, label, f'icon: no {s["icon"]} ICON "{entry.folder}.ico"', SETUP_RC)
                if not control("IDD_SETUP", s["icon"], "SS_ICON"):
                    lacks(entry, label, f"icon: IDD_SETUP shows no SS_ICON CONTROL {s['icon']}", SETUP_RC)
        if "button" in s and not control("IDD_LAUNCH", s["button"], "BS_OWNERDRAW"):
            lacks(entry, label, f"launch button: IDD_LAUNCH holds no BS_OWNERDRAW CONTROL {s['button']}", SETUP_RC)
        if "label" in s and not control("IDD_LAUNCH", s["label"], "SS_LEFT"):
            lacks(entry, label, f"launch button's label: IDD_LAUNCH holds no SS_LEFT CONTROL {s['label']}", SETUP_RC)
        for part, picture in (("image", f"{entry.folder}.bmp"), ("pressed", f"{entry.folder}-pressed.bmp")):
            if part in s and files.get((s[part], "BITMAP")) != picture:
                lacks(entry, label, f'{PARTS[part]}: no {s[part]} BITMAP "{picture}"', SETUP_RC)
        for picture in entry.art():
            if picture not in art:
                lacks(entry, label, f"art: it draws no {picture} (a motif named {entry.folder})", MAKE_ART)

    # One control or picture serves one entry.
    seen = {}
    for entry, label in entries:
        for part, symbol in entry.symbols.items():
            if part == "label_text":
                continue
            other = seen.setdefault(symbol, label)
            if other != label:
                problems.append(f"{CATALOGUE}: the {label} has no {PARTS[part]} of its own: {symbol} is the {other}'s")
    folders = [e.folder.lower() for e, _ in entries]
    for e, label in entries:
        if folders.count(e.folder.lower()) > 1:
            problems.append(f"{CATALOGUE}: the {label} shares its folder with another entry")
    kinds = [e.is_title for e, _ in entries]
    if len(kinds) < 2 or kinds != [True] * (len(kinds) - 1) + [False]:
        problems.append(f"{CATALOGUE}: the table holds titles and then one demo")
    if problems:
        raise CatalogueError("\n".join(dict.fromkeys(problems)))
    return [e for e, _ in entries]


def main(args):
    try:
        if args == ["--folders"]:
            # Only the rows: the build's check names what else is missing.
            print(";".join(literal(a[0]) or a[0] for _, a in rows() if a))
        elif args[:1] == ["--check"]:
            load(check=True)
            # A stamp for the build to know the check passed on these sources.
            if len(args) == 2:
                Path(args[1]).write_text("checked\n")
        else:
            print(__doc__, file=sys.stderr)
            return 2
    except CatalogueError as e:
        for line in str(e).splitlines():
            print(f"catalogue: {line}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
