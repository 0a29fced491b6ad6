#!/usr/bin/env python3
"""Starts SETUP.EXE under Wine with no display to show its selection on, and reads its exit code.
Started from the Linux side: a program that a Wine process starts keeps the session's display,
whatever environment it is given."""
import glob
import os
import subprocess
import sys
import unittest

SETUP = sys.argv.pop(1)
PREFIX = os.environ["WINEPREFIX"]
DRIVE_C = os.path.join(PREFIX, "drive_c")


class WithoutADisplay(unittest.TestCase):
    def run_setup(self, environment):
        return subprocess.run(["wine", SETUP], env=environment, timeout=120, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode

    def test_the_setup_ends_with_1_and_installs_nothing(self):
        unset = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        elsewhere = dict(unset, DISPLAY=":65001")
        for name, environment in (("no DISPLAY", unset), ("a display that is not there", elsewhere)):
            with self.subTest(name):
                self.assertEqual(1, self.run_setup(environment))
                self.assertFalse(os.path.exists(os.path.join(DRIVE_C, "Program Files", "Quenvik")))
                self.assertEqual([], glob.glob(os.path.join(DRIVE_C, "users", "*", "AppData", "Roaming",
                                                            "Microsoft", "Windows", "Start Menu", "Programs",
                                                            "Quenvik")))


if __name__ == "__main__":
    unittest.main()
