#!/usr/bin/env python3
"""Reads medium.iso with an independent ISO 9660 reader, compares it with the medium folder,
then runs the setup from the image's files mapped as a CD-ROM drive."""
import io
import os
import shutil
import subprocess
import sys
import unittest

import pycdlib

ISO, MEDIUM, HOOKS = sys.argv[1:4]
del sys.argv[1:4]
PREFIX = os.environ["WINEPREFIX"]
DRIVE_G = os.path.join(PREFIX, "medium-iso")

EXPECTED = {"/SETUP.EXE", "/AUTORUN.INF"} | {
    f"/{f}/{f}.{ext}" for f in ("Pimlo", "Zig2", "Nessa", "Demo") for ext in ("exe", "ico")}


def joliet_files(iso):
    files = set()
    for root, _, names in iso.walk(joliet_path="/"):
        for name in names:
            files.add((root.rstrip("/") + "/" + name))
    return files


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
        self.assertEqual(b"[autorun]\r\nopen=SETUP.EXE\r\nicon=SETUP.EXE,0\r\n",
                         read(self.iso, "/AUTORUN.INF"))

    def test_setup_runs_from_the_image_as_a_cd(self):
        shutil.rmtree(DRIVE_G, ignore_errors=True)
        os.makedirs(DRIVE_G)
        for path in joliet_files(self.iso):
            target = os.path.join(DRIVE_G, path.lstrip("/"))
            os.makedirs(os.path.dirname(target), exist_ok=True)
            with open(target, "wb") as f:
                f.write(read(self.iso, path))
        env = dict(os.environ, SETUP_MEDIUM="G:")
        result = subprocess.run(["wine", HOOKS, "--gtest_filter=FromImage.*"], env=env, timeout=240,
                                capture_output=True, text=True, errors="replace")
        self.assertEqual(0, result.returncode, result.stdout[-3000:])
        self.assertIn("[  PASSED  ] 1 test", result.stdout)


if __name__ == "__main__":
    unittest.main(verbosity=2)
