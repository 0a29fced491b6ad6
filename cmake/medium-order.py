#!/usr/bin/env python3
"""Gives every file and folder of the medium the source date, and writes the order of the files
in the image: by path, not by where they happen to lie on the build machine's disk.
Usage: medium-order.py MEDIUM_DIR SECONDS WEIGHT_LIST"""
import os
import sys

medium, seconds, weight_list = sys.argv[1], int(sys.argv[2]), sys.argv[3]
files = []
for root, dirs, names in os.walk(medium):
    dirs.sort()
    for name in sorted(names):
        path = os.path.join(root, name)
        files.append("/" + os.path.relpath(path, medium).replace(os.sep, "/"))
        os.utime(path, (seconds, seconds), follow_symlinks=False)
for root, dirs, _ in os.walk(medium, topdown=False):
    os.utime(root, (seconds, seconds))

# The higher the weight, the nearer the file's data to the start of the image.
with open(weight_list, "w", encoding="utf-8", newline="\n") as out:
    for weight, path in zip(range(len(files), 0, -1), files):
        out.write(f"{weight} {path}\n")
