#!/usr/bin/env python3
"""Runs a full installation under Wine, then looks at what it left from the Linux side of the
drive: file and folder names as the host stores them, and every shortcut read by lnkinfo."""
import glob
import os
import shutil
import stat
import subprocess
import sys
import unittest

from titles import DEMO, NAMES, TITLES

HOOKS = sys.argv.pop(1)
PREFIX = os.environ["WINEPREFIX"]
DRIVE_C = os.path.join(PREFIX, "drive_c")


def lnkinfo(path):
    out = subprocess.run(["lnkinfo", path], check=True, capture_output=True, text=True).stdout
    fields = {}
    for line in out.splitlines():
        key, sep, value = line.strip().partition(":")
        if sep and value.strip():
            fields.setdefault(key.strip(), value.strip())
    return fields


class InstalledFromLinux(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        subprocess.run(["wine", HOOKS, "--gtest_filter=LeftInstalled.*"], check=True,
                       timeout=240, stdout=subprocess.DEVNULL)
        menus = glob.glob(os.path.join(DRIVE_C, "users", "*", "AppData", "Roaming", "Microsoft",
                                       "Windows", "Start Menu", "Programs", "Quenvik"))
        assert len(menus) == 1, menus
        cls.menu = menus[0]
        cls.root = os.path.join(DRIVE_C, "Program Files", "Quenvik")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)
        shutil.rmtree(cls.menu, ignore_errors=True)

    def test_names_reach_the_host_file_system_unchanged(self):
        self.assertEqual(sorted(NAMES.values()), sorted(os.listdir(self.menu)))
        self.assertIn("Les Zigotos num\u00e9ro 2", os.listdir(self.menu))
        self.assertIn("Les Zigotos numéro 2".encode("utf-8"), os.listdir(os.fsencode(self.menu)))
        for name in NAMES.values():
            self.assertEqual([name + ".Lnk"], os.listdir(os.path.join(self.menu, name)))
        self.assertEqual(sorted(list(TITLES) + ["UNINST.EXE"]), sorted(os.listdir(self.root)))
        for folder in TITLES:
            self.assertEqual(sorted([folder + ".exe", folder + ".ico"]),
                             sorted(os.listdir(os.path.join(self.root, folder))))

    def test_copies_from_the_read_only_medium_can_be_written(self):
        medium = os.path.join(PREFIX, "dosdevices", "d:")
        for folder in TITLES:
            for name in (folder + ".exe", folder + ".ico"):
                with self.subTest(file=name):
                    self.assertEqual(0, os.stat(os.path.join(medium, folder, name)).st_mode & 0o222,
                                     "the medium is not read-only")
                    mode = os.stat(os.path.join(self.root, folder, name)).st_mode
                    self.assertTrue(mode & stat.S_IWUSR, oct(mode))
        self.assertEqual(0, os.stat(os.path.join(medium, next(iter(TITLES)))).st_mode & 0o222)

    def test_shortcuts_read_back_with_lnkinfo(self):
        for folder, name in NAMES.items():
            with self.subTest(name=name):
                info = lnkinfo(os.path.join(self.menu, name, name + ".Lnk"))
                base = "D:\\" if folder == DEMO.folder else "C:\\Program Files\\Quenvik\\"
                self.assertEqual(f"{base}{folder}\\{folder}.exe", info.get("Local path"))
                self.assertEqual(f"{base}{folder}", info.get("Working directory"))
                self.assertEqual(name, info.get("Description"))
                self.assertEqual("NULL", info.get("Command line arguments"))
                self.assertEqual(f"{base}{folder}\\{folder}.ico", info.get("Icon location"))
                self.assertEqual("0", info.get("Icon index", "0"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
