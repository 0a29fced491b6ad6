#!/usr/bin/python3
"""A read-only view of a folder through FUSE, as a disc in a drive: nothing can be written, and
reads can be made as slow as a CD's or fail past an offset, as on a scratched disc.

    medium-view.py SOURCE MOUNTPOINT [--rate BYTES_PER_S] [--fail-after BYTES]
                   [--stall-at BYTES [--stall-seconds S]]

--rate BYTES_PER_S   deliver file data at this steady rate (7800000 is a 52x CD drive)
--fail-after BYTES   every read of a file that reaches past this offset fails with EIO
--stall-at BYTES     the first read of each opening of a file that reaches past this offset
                     takes S seconds more (8 unless given), as a drive retrying a bad sector

It stays in the foreground until the view is unmounted (fusermount -u MOUNTPOINT or umount).
Mounting needs root (or access to /dev/fuse); the view is open to every user (allow_other)."""
import argparse
import errno
import os
import stat
import threading
import time

from fusepy import FUSE, FuseOSError, Operations


class MediumView(Operations):
    use_ns = True

    def __init__(self, source, rate, fail_after, stall_at, stall_seconds):
        self.source = os.path.realpath(source)
        self.rate = rate
        self.fail_after = fail_after
        self.stall_at = stall_at
        self.stall_seconds = stall_seconds
        # The open files whose stall is still to come.
        self.stall_due = set()
        self.opened = threading.Lock()
        # When the next read may return, so that the rate holds over many reads.
        self.ready_at = 0.0
        # Reads come one after another, as from one drive; names, sizes and openings are answered
        # meanwhile. Wine looks at every mount point of the machine (a stat of each) when a program
        # asks about a volume, so a view that answered nothing while a read stalls would hold up
        # programs of every test session on the machine, not only the one reading it.
        self.reading = threading.Lock()

    def _path(self, path):
        return os.path.join(self.source, path.lstrip("/"))

    def getattr(self, path, fh=None):
        try:
            st = os.lstat(self._path(path))
        except OSError as e:
            raise FuseOSError(e.errno)
        keys = ("st_mode", "st_nlink", "st_uid", "st_gid", "st_size", "st_atime_ns",
                "st_mtime_ns", "st_ctime_ns")
        attrs = {k.replace("_ns", ""): getattr(st, k) for k in keys}
        # Nothing on a pressed disc can be written.
        attrs["st_mode"] = st.st_mode & ~(stat.S_IWUSR | stat.S_IWGRP | stat.S_IWOTH)
        return attrs

    def readdir(self, path, fh):
        try:
            return [".", ".."] + os.listdir(self._path(path))
        except OSError as e:
            raise FuseOSError(e.errno)

    def open(self, path, flags):
        if flags & (os.O_WRONLY | os.O_RDWR | os.O_APPEND | os.O_TRUNC | os.O_CREAT):
            raise FuseOSError(errno.EROFS)
        with self.opened:
            try:
                fh = os.open(self._path(path), os.O_RDONLY)
            except OSError as e:
                raise FuseOSError(e.errno)
            if self.stall_at is not None:
                self.stall_due.add(fh)
        return fh

    def read(self, path, size, offset, fh):
        if self.fail_after is not None and offset + size > self.fail_after:
            raise FuseOSError(errno.EIO)
        with self.reading:
            data = os.pread(fh, size, offset)
            with self.opened:
                stalls = fh in self.stall_due and offset + len(data) > self.stall_at
                if stalls:
                    self.stall_due.discard(fh)
            if stalls:
                time.sleep(self.stall_seconds)
                self.ready_at = time.monotonic()
            if self.rate:
                now = time.monotonic()
                self.ready_at = max(self.ready_at, now) + len(data) / self.rate
                time.sleep(self.ready_at - now)
        return data

    def release(self, path, fh):
        # The number is free for the next opening once it is closed: both under the same lock.
        with self.opened:
            self.stall_due.discard(fh)
            os.close(fh)
        return 0

    def statfs(self, path):
        st = os.statvfs(self.source)
        return {"f_bsize": st.f_bsize, "f_frsize": st.f_frsize, "f_blocks": st.f_blocks,
                "f_bfree": 0, "f_bavail": 0, "f_files": st.f_files, "f_ffree": 0,
                "f_namemax": st.f_namemax}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("source")
    parser.add_argument("mountpoint")
    parser.add_argument("--rate", type=float, metavar="BYTES_PER_S",
                        help="deliver file data at this rate (default: as fast as the source)")
    parser.add_argument("--fail-after", type=int, metavar="BYTES",
                        help="fail with EIO every read that reaches past this offset of a file")
    parser.add_argument("--stall-at", type=int, metavar="BYTES",
                        help="make the first read past this offset of each opened file stall")
    parser.add_argument("--stall-seconds", type=float, default=8.0, metavar="S",
                        help="how long that read stalls (default: 8)")
    args = parser.parse_args()
    # No caching of names or sizes: the tests change the files behind the view between runs.
    view = MediumView(args.source, args.rate, args.fail_after, args.stall_at, args.stall_seconds)
    FUSE(view, args.mountpoint, foreground=True, nothreads=False, ro=True, allow_other=True,
         fsname="medium-view", subtype="medium-view", attr_timeout=0, entry_timeout=0, negative_timeout=0)


if __name__ == "__main__":
    main()
