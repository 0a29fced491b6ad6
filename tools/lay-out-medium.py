#!/usr/bin/env python3
"""Lays out the sample medium afresh from a list of its files, in a folder beside it that then
takes its place whole: nothing of an earlier layout stays (another branch's title, a removed
one), and a layout that fails leaves the medium of before as it was.
    lay-out-medium.py LIST MEDIUM
LIST holds one "PATH ON THE MEDIUM<TAB>SOURCE FILE" a line."""
import ctypes
import errno
import os
import shutil
import stat
import sys

AT_FDCWD = -100
RENAME_EXCHANGE = 2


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
    files = []
    with open(path, encoding="utf-8") as lines:
        for number, line in enumerate(lines, 1):
            line = line.rstrip("\n")
            if not line:
                continue
            target, _, source = line.partition("\t")
            if not source or os.path.isabs(target) or ".." in target.split("/"):
                sys.exit(f"{path}:{number}: not a path on the medium and a source: {line!r}")
            files.append((target, source))
    return files


def lay_out(files, stage):
    remove_tree(stage)
    os.mkdir(stage)
    for target, source in files:
        path = os.path.join(stage, *target.split("/"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        shutil.copy(source, path)


def exchange(stage, medium):
    """Swaps the two names in one step, so that the medium's name never lacks a whole medium;
    False where the system or the file system cannot."""
    try:
        renameat2 = ctypes.CDLL(None, use_errno=True).renameat2
    except AttributeError:
        return False
    if renameat2(AT_FDCWD, os.fsencode(stage), AT_FDCWD, os.fsencode(medium), RENAME_EXCHANGE) == 0:
        return True
    code = ctypes.get_errno()
    if code in (errno.EINVAL, errno.ENOSYS):
        return False
    raise OSError(code, f"cannot put {stage} in the place of {medium}: {os.strerror(code)}")


def place(stage, medium):
    if not os.path.lexists(medium):
        os.rename(stage, medium)
        return
    if not exchange(stage, medium):
        old = medium + ".old"
        remove_tree(old)
        os.rename(medium, old)
        os.rename(stage, medium)
        stage = old
    remove_tree(stage)


def main():
    listed, medium = sys.argv[1:3]
    medium = os.path.normpath(medium)
    stage = medium + ".staged"
    files = read_list(listed)
    try:
        lay_out(files, stage)
    except OSError as error:
        remove_tree(stage)
        sys.exit(f"Laying out the medium failed, {medium} is left as it was: {error}")
    place(stage, medium)


if __name__ == "__main__":
    main()
