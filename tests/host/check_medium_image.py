#!/usr/bin/env python3
"""Reads medium.iso with two independent ISO 9660 readers (pycdlib and 7-Zip), compares them
with each other and with the medium folder, then runs the setup from the image's files mapped as
a CD-ROM drive."""
import io
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import pycdlib

from titles import ENTRIES

ISO, MEDIUM, HOOKS = sys.argv[1:4]
del sys.argv[1:4]
PREFIX = os.environ["WINEPREFIX"]
DRIVE_G = os.path.join(PREFIX, "medium-iso")

AUTORUN = b"[autorun]\r\nopen=SETUP.EXE\r\nicon=SETUP.EXE,0\r\n"
EXPECTED = {"/SETUP.EXE", "/UNINST.EXE", "/AUTORUN.INF"} | {
    f"/{e.folder}/{e.folder}.{ext}" for e in ENTRIES for ext in ("exe", "ico")}


def joliet_files(iso):
    files = set()
    for root, _, names in iso.walk(joliet_path="/"):
        for name in names:
            files.add((root.rstrip("/") + "/" + name))
    return files


def medium_files():
    files = set()
    for root, _, names in os.walk(MEDIUM):
        for name in names:
            files.add("/" + os.path.relpath(os.path.join(root, name), MEDIUM).replace(os.sep, "/"))
    return files


def seven_zip_files():
    """The image's files and sizes as 7-Zip lists them (by Joliet names when there are any)."""
    listing = subprocess.run(["7z", "l", "-slt", ISO], capture_output=True, text=True, check=True)
    entries = listing.stdout.split("\n----------\n", 1)[1].strip().split("\n\n")
    files = {}
    for entry in entries:
        fields = dict(line.split(" = ", 1) for line in entry.splitlines() if " = " in line)
        if fields.get("Folder") == "-":
            files["/" + fields["Path"]] = int(fields["Size"])
    return files


def set_writable(top, writable):
    """Gives every file and folder under top write permission, or takes it off as on a CD."""
    for folder, dirs, files in os.walk(top):
        for name in dirs + files + ["."]:
            path = os.path.join(folder, name)
            mode = os.stat(path).st_mode
            os.chmod(path, mode | 0o200 if writable else mode & ~0o222)


def read(iso, path):
    out = io.BytesIO()
    iso.get_file_from_iso_fp(out, joliet_path=path)
    return out.getvalue()


class MediumImage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.iso = pycdlib.PyCdlib()
        cls.iso.open(ISO)

    @classmethod
    def tearDownClass(cls):
        cls.iso.close()

    def test_holds_the_medium_under_joliet_names(self):
        self.assertEqual(EXPECTED, joliet_files(self.iso))
        for path in EXPECTED:
            with open(os.path.join(MEDIUM, path.lstrip("/")), "rb") as f:
                self.assertEqual(f.read(), read(self.iso, path), path)
        self.assertTrue(self.iso.pvd.volume_identifier.decode().strip())

    def test_autorun_starts_the_setup_with_its_icon(self):
        self.assertEqual(AUTORUN, read(self.iso, "/AUTORUN.INF"))

    def test_a_second_reader_sees_the_same_names_and_bytes(self):
        listed = seven_zip_files()
        self.assertEqual(joliet_files(self.iso), set(listed), "the two readers list other names")
        self.assertEqual(medium_files(), set(listed), "the image and the medium folder differ")
        with tempfile.TemporaryDirectory() as out:
            subprocess.run(["7z", "x", "-y", "-bso0", "-bsp0", f"-o{out}", ISO], check=True)
            for path, size in sorted(listed.items()):
                with open(os.path.join(out, path.lstrip("/")), "rb") as f:
                    extracted = f.read()
                with open(os.path.join(MEDIUM, path.lstrip("/")), "rb") as f:
                    self.assertEqual(f.read(), extracted, f"{path}: 7-Zip and the medium folder")
                self.assertEqual(read(self.iso, path), extracted, f"{path}: 7-Zip and pycdlib")
                self.assertEqual(size, len(extracted), path)
            with open(os.path.join(out, "AUTORUN.INF"), "rb") as f:
                self.assertEqual(AUTORUN, f.read())

    def test_setup_runs_from_the_image_as_a_cd(self):
        if os.path.isdir(DRIVE_G):
            set_writable(DRIVE_G, True)
        shutil.rmtree(DRIVE_G, ignore_errors=True)
        os.makedirs(DRIVE_G)
        for path in joliet_files(self.iso):
            target = os.path.join(DRIVE_G, path.lstrip("/"))
            os.makedirs(os.path.dirname(target), exist_ok=True)
            with open(target, "wb") as f:
                f.write(read(self.iso, path))
        set_writable(DRIVE_G, False)
        env = dict(os.environ, SETUP_MEDIUM="G:")
        result = subprocess.run(["wine", HOOKS, "--gtest_filter=FromImage.*"], env=env, timeout=240,
                                capture_output=True, text=True, errors="replace")
        self.assertEqual(0, result.returncode, result.stdout[-3000:])
        self.assertIn("[  PASSED  ] 1 test", result.stdout)


if __name__ == "__main__":
    unittest.main(verbosity=2)
