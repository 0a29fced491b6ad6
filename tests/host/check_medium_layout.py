#!/usr/bin/env python3
"""Lays out the medium the way the build does, from the build's own list of its files, over
media left by other builds (a stray title, a stale program), and checks that what is laid out
is exactly the list, that the build's medium is that too, and that a layout that fails leaves
the medium of before whole and nothing beside it."""
import os
import shutil
import subprocess
import sys
import unittest

LAYOUT, LISTED, BUILT, WORK = sys.argv[1:5]
del sys.argv[1:5]


def tree(top):
    """Every file under top by its path on the medium, with its bytes."""
    files = {}
    for root, _, names in os.walk(top):
        for name in names:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, top).replace(os.sep, "/")] = f.read()
    return files


def listed():
    files = {}
    with open(LISTED, encoding="utf-8") as lines:
        for line in lines:
            target, source = line.rstrip("\n").split("\t")
            with open(source, "rb") as f:
                files[target] = f.read()
    return files


def lay_out(listing, medium):
    return subprocess.run([sys.executable, LAYOUT, listing, medium], capture_output=True, text=True)


def plant(medium, files):
    os.makedirs(medium, exist_ok=True)
    for path, data in files.items():
        os.makedirs(os.path.dirname(os.path.join(medium, path)), exist_ok=True)
        with open(os.path.join(medium, path), "wb") as f:
            f.write(data)


class MediumLayout(unittest.TestCase):
    def setUp(self):
        shutil.rmtree(WORK, ignore_errors=True)
        os.makedirs(WORK)
        self.medium = os.path.join(WORK, "medium")

    def tearDown(self):
        shutil.rmtree(WORK, ignore_errors=True)

    def test_lays_out_exactly_the_list_over_whatever_was_there(self):
        expected = listed()
        # What earlier builds left: files, and folders with nothing in them.
        left_behind = {
            "no medium yet": ({}, []),
            "another branch's title and a stray file": ({
                **expected, "Orvik/Orvik.exe": b"MZ other branch", "Orvik/Orvik.ico": b"icon",
                "NOTES.TXT": b"left"}, []),
            "stale programs and an empty folder": ({
                **expected, "SETUP.EXE": b"MZ old setup", "UNINST.EXE": b"MZ old remover"}, ["Empty"]),
        }
        for case, (files, folders) in left_behind.items():
            with self.subTest(case):
                shutil.rmtree(self.medium, ignore_errors=True)
                plant(self.medium, files)
                for folder in folders:
                    os.makedirs(os.path.join(self.medium, folder))
                result = lay_out(LISTED, self.medium)
                self.assertEqual(0, result.returncode, result.stderr)
                self.assertEqual(expected, tree(self.medium))
                laid_out = {os.path.relpath(root, self.medium) for root, _, _ in os.walk(self.medium)}
                self.assertEqual({"."} | {os.path.dirname(p) for p in expected if "/" in p}, laid_out)
                self.assertEqual(["medium"], os.listdir(WORK), "something was left beside the medium")

    def test_the_builds_medium_is_the_list(self):
        self.assertEqual(listed(), tree(BUILT))

    def test_a_layout_that_fails_leaves_the_medium_of_before_whole(self):
        plant(self.medium, listed())
        before = tree(self.medium)
        broken = os.path.join(WORK, "broken-list.txt")
        with open(LISTED, encoding="utf-8") as lines:
            text = lines.read()
        # The last file fails, after all the others were copied beside the medium.
        with open(broken, "w", encoding="utf-8") as out:
            out.write(text + "Gone/Gone.exe\t" + os.path.join(WORK, "no such program.exe") + "\n")
        result = lay_out(broken, self.medium)
        self.assertNotEqual(0, result.returncode, "a layout with a missing file passed")
        self.assertIn("left as it was", result.stderr)
        self.assertEqual(before, tree(self.medium))
        self.assertEqual({"medium", "broken-list.txt"}, set(os.listdir(WORK)))


if __name__ == "__main__":
    unittest.main(verbosity=2)
