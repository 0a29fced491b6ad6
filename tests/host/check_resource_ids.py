#!/usr/bin/env python3
"""Runs the build's check of the resource IDs (tools/resource_ids.py) on copies of the
resource sources, each changed the way two branches or a hasty new ID change them, and reads
what it says: each collision and each ID out of its range named, the sources as they are passed."""
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
CHECK = ROOT / "tools" / "resource_ids.py"
PREFIX = "resource IDs: "

# (case, edits as (file, text, replacement), what the check says: every line of it, or with
# `among` some of them)
CASES = [
    ("two branches took the next string of the setup",
     [("res/resource.h", "#define IDS_ALREADY_RUNNING 121\n",
       "#define IDS_ALREADY_RUNNING 121\n#define IDS_DISK_SHORT 122\n#define IDS_TITLE4 122\n")],
     ["res/resource.h: IDS_DISK_SHORT and IDS_TITLE4 are both string 122 in the setup"]),
    ("a title's name took a string of the setup",
     [("res/titles.h", "#define IDS_TITLE3 105\n", "#define IDS_TITLE3 105\n#define IDS_TITLE4 121\n")],
     ['res/titles.h: IDS_TITLE4 is string 121, outside its group\'s range of new strings, 300 to 399 ("Strings")',
      "res/resource.h and res/titles.h: IDS_ALREADY_RUNNING and IDS_TITLE4 are both string 121 in the setup"]),
    ("a title's name took a string of the remover",
     [("res/titles.h", "#define IDS_TITLE3 105\n", "#define IDS_TITLE3 105\n#define IDS_TITLE4 205\n")],
     ['res/titles.h: IDS_TITLE4 is string 205, outside its group\'s range of new strings, 300 to 399 ("Strings")',
      "uninstall/resource.h and res/titles.h: IDS_REMOVED and IDS_TITLE4 are both string 205 in the remover"]),
    ("a title's name written where the remover does not read it",
     [("res/titles.rc", "END", '    IDS_TITLE4 "Orvik"\nEND'),
      ("res/resource.h", "#define IDS_ALREADY_RUNNING 121\n", "#define IDS_ALREADY_RUNNING 121\n#define IDS_TITLE4 122\n")],
     ["res/titles.rc: IDS_TITLE4 is defined in no header of the remover"]),
    ("two controls of the panel with one ID",
     [("res/resource.h", "#define IDC_LABEL_TITLE3 1020\n", "#define IDC_LABEL_TITLE3 1015\n")],
     ["res/resource.h: IDC_LAUNCH_TITLE1 and IDC_LABEL_TITLE3 are both control 1015 of IDD_LAUNCH in the setup"]),
    ("a new checkbox on a control of the system's",
     [("res/resource.h", "#define IDC_INSTALL_TITLE3 1014\n",
       "#define IDC_INSTALL_TITLE3 1014\n#define IDC_INSTALL_TITLE4 2\n"),
      ("res/setup.rc", "            BS_AUTOCHECKBOX | WS_TABSTOP, 74, 95, 159, 14\n",
       "            BS_AUTOCHECKBOX | WS_TABSTOP, 74, 95, 159, 14\n"
       '    CONTROL "Orvik, le jeu", IDC_INSTALL_TITLE4, "Button", BS_AUTOCHECKBOX | WS_TABSTOP, 74, 126, 159, 14\n')],
     ['res/resource.h: IDC_INSTALL_TITLE4 is control 2, outside its group\'s range of new controls, 1100 to 1199 '
      '("Controls of the selection dialog")',
      "windows.h and res/resource.h: IDCANCEL and IDC_INSTALL_TITLE4 are both control 2 of IDD_SETUP in the setup"]),
    ("a new icon on a fixed one",
     [("res/resource.h", "#define IDI_TITLE1 143\n", "#define IDI_TITLE1 143\n#define IDI_TITLE4 133\n")],
     ["res/resource.h: IDI_TITLE2 and IDI_TITLE4 are both icon 133 in the setup"]),
    ("a title's two images with one ID",
     [("res/resource.h", "#define IDB_DEMO 3003\n",
       "#define IDB_DEMO 3003\n#define IDB_TITLE4_PRESSED 4000\n#define IDB_TITLE4 4000\n")],
     ["res/resource.h: IDB_TITLE4_PRESSED and IDB_TITLE4 are both bitmap 4000 in the setup"]),
    ("two new dialogs with one ID",
     [("res/resource.h", "#define IDD_WAIT 133\n", "#define IDD_WAIT 133\n#define IDD_ABOUT 140\n#define IDD_HELP 140\n")],
     ["res/resource.h: IDD_ABOUT and IDD_HELP are both dialog 140 in the setup"]),
    ("a new string outside the setup's range",
     [("res/resource.h", "#define IDS_ALREADY_RUNNING 121\n", "#define IDS_ALREADY_RUNNING 121\n#define IDS_NEW 250\n")],
     ['res/resource.h: IDS_NEW is string 250, outside its group\'s range of new strings, 113 to 199 ("Strings")']),
    ("a title's name in two string tables",
     [("res/strings.rc", "END", '    IDS_TITLE1 "Pimlo"\nEND')],
     ["res/strings.rc and res/titles.rc: string IDS_TITLE1 is declared 2 times in the setup"]),
    ("a range that meets the programs' own",
     [("res/titles.h", "new ones from 300 to 399", "new ones from 150 to 399")],
     ["res/resource.h and res/titles.h: the ranges of new strings 113 to 199 and 150 to 399 meet in the setup",
      "uninstall/resource.h and res/titles.h: the ranges of new strings 200 to 299 and 150 to 399 meet in the remover"]),
    ("a range that holds fixed IDs",
     [("res/titles.h", "new ones from 300 to 399", "new ones from 100 to 112")],
     ["res/resource.h and res/titles.h: the range of new strings 100 to 112 holds the fixed 101, 102, 107, 108, "
      "110, 111 and 112 of res/resource.h in the setup"]),
    ("a new group that gives no range",
     [("res/resource.h", "// Icons", "// Strings of the help\n#define IDS_HELP 150\n\n// Icons")],
     ['res/resource.h: the group "Strings of the help" gives no range for new strings '
      '("new ones from ... to ..." in its comment)']),
    ("the remover reading the setup's IDs",
     [("uninstall/uninstall.rc", '#include "uninstall/resource.h"\n',
       '#include "uninstall/resource.h"\n#include "res/resource.h"\n')],
     ["uninstall/uninstall.rc: the remover includes res/resource.h, the setup's own",
      "uninstall/resource.h and res/resource.h: IDI_REMOVER and IDI_PROGRAM are both icon 1 in the remover"],
     "among"),
]


class ResourceIdCheck(unittest.TestCase):
    def copy(self):
        """A copy of the resource sources both programs are built from."""
        root = Path(tempfile.mkdtemp(prefix="resource-ids-"))
        self.addCleanup(shutil.rmtree, root)
        for folder in ("res", "uninstall"):
            shutil.copytree(ROOT / folder, root / folder)
        (root / "platform").mkdir()
        for name in ("framework.rc", "FrameworkIds.h"):
            shutil.copy(ROOT / "platform" / name, root / "platform" / name)
        return root

    def run_check(self, root):
        done = subprocess.run([sys.executable, str(CHECK), "--check", "--root", str(root)],
                              capture_output=True, text=True, timeout=60)
        lines = done.stderr.splitlines()
        self.assertTrue(all(line.startswith(PREFIX) for line in lines), done.stderr)
        return done.returncode, [line[len(PREFIX):] for line in lines]

    def test_the_sources_as_they_are_pass(self):
        self.assertEqual((0, []), self.run_check(self.copy()))

    def test_each_fault_is_named(self):
        for case, edits, said, *how in CASES:
            with self.subTest(case):
                root = self.copy()
                for path, text, replacement in edits:
                    file = root / path
                    content = file.read_bytes().decode("cp1252")
                    self.assertIn(text, content, f"{path} no longer holds what the case changes")
                    file.write_bytes(content.replace(text, replacement, 1).encode("cp1252"))
                code, lines = self.run_check(root)
                self.assertEqual(1, code, lines)
                if how == ["among"]:
                    for line in said:
                        self.assertIn(line, lines)
                else:
                    self.assertEqual(said, lines)


if __name__ == "__main__":
    unittest.main(verbosity=2)
