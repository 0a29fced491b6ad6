#!/usr/bin/env python3
"""Lays out the sample medium afresh from a list of its files, in a folder beside it that then
takes its place whole: nothing of an earlier layout stays (another branch's title, a removed
one), and a layout that fails leaves the medium of before as it was.
    lay-out-medium.py LIST MEDIUM            lays it out beside, then puts it in place
    lay-out-medium.py --stage LIST MEDIUM    only lays it out beside, as MEDIUM.staged
    lay-out-medium.py --place MEDIUM         puts MEDIUM.staged in place
The two steps let the build sign the programs laid out before the medium takes its place.
LIST holds one "PATH ON THE MEDIUM<TAB>SOURCE FILE" a line."""
import os
import shutil
import stat
import sys


def remove_tree(path):
    """Removes a folder, also one whose files or folders were made read-only."""
    def writable_again(function, failed, _):
        os.chmod(os.path.dirname(failed), stat.S_IRWXU)
        if os.path.lexists(failed) and not os.path.isdir(failed):
            os.chmod(failed, stat.S_IRUSR | stat.S_IWUSR)
        function(failed)
    if os.path.lexists(path):
        shutil.rmtree(path, onerror=writable_again)


def read_list(path):
    with open(path, encoding="utf-8") as lines:
        return [line.rstrip("\n").split("\t") for line in lines if line.strip()]


def lay_out(files, stage):
    remove_tree(stage)
    os.mkdir(stage)
    for target, source in files:
        path = os.path.join(stage, *target.split("/"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        shutil.copy(source, path)


def place(stage, medium):
    """The medium of before goes aside, the new one takes its name, and the old one is removed."""
    old = medium + ".old"
    remove_tree(old)
    if os.path.lexists(medium):
        os.rename(medium, old)
    os.rename(stage, medium)
    remove_tree(old)


def main():
    args = sys.argv[1:]
    mode = args.pop(0) if args and args[0] in ("--stage", "--place") else None
    medium = os.path.normpath(args[-1])
    stage = medium + ".staged"
    if mode != "--place":
        files = read_list(args[0])
        try:
            lay_out(files, stage)
        except OSError as error:
            remove_tree(stage)
            sys.exit(f"Laying out the medium failed, {medium} is left as it was: {error}")
    if mode != "--stage":
        if not os.path.isdir(stage):
            sys.exit(f"No medium laid out at {stage}: {medium} is left as it was")
        place(stage, medium)


if __name__ == "__main__":
    main()
