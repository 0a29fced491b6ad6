#!/usr/bin/env python3
"""Starts test sessions (tools/test-session.sh) as ctest does and checks what they leave: a
session's drive D: is a read-only copy of the medium as it was when the session started, and a
session ended in any way (its program ends, a signal to it or to its group, ctest's timeout
killing its whole process tree) leaves no process, display or server of its own running, and no
copy of the prefix."""
import hashlib
import json
import os
import shutil
import signal
import subprocess
import sys
import time
import unittest
import uuid

PYTHON = "/usr/bin/python3"

# A session's program: once the file GO is there (when one is named), writes what its drive D:
# holds, seen from the Linux side, and one file of it read through Wine.
REPORT = r'''
import json, os, subprocess, sys, time
sys.path.insert(0, sys.argv[3])
from check_sessions import wait_for, listing
report, go = sys.argv[1], sys.argv[2]
open(report + ".started", "w").close()
if go:
    wait_for("no go", lambda: os.path.exists(go), 240)
stamp = subprocess.run(["wine", "cmd", "/c", "type", "D:\\STAMP.TXT"], capture_output=True, text=True)
with open(report + ".tmp", "w") as out:
    json.dump({"listing": listing(os.path.join(os.environ["WINEPREFIX"], "medium-d")),
               "stamp": stamp.stdout.strip(), "prefix": os.environ["WINEPREFIX"]}, out)
os.rename(report + ".tmp", report)
'''


def wait_for(what, test, timeout):
    deadline = time.monotonic() + timeout
    while not test():
        if time.monotonic() > deadline:
            raise AssertionError(f"{what} within {timeout} s")
        time.sleep(0.1)


def listing(top):
    """Every file and folder under top: its bytes' digest (none for a folder) and whether
    anyone may write to it."""
    entries = {}
    for root, dirs, names in os.walk(top):
        for name in dirs + names + ["."]:
            path = os.path.join(root, name)
            digest = None
            if not os.path.isdir(path):
                with open(path, "rb") as f:
                    digest = hashlib.sha256(f.read()).hexdigest()
            entries[os.path.normpath(os.path.relpath(path, top))] = [digest, bool(os.stat(path).st_mode & 0o222)]
    return entries


def read_only(entries):
    return {path: [digest, False] for path, (digest, _) in entries.items()}


def read_proc(pid, name):
    try:
        with open(f"/proc/{pid}/{name}", "rb") as f:
            return f.read()
    except OSError:
        return b""


def pids():
    return [int(pid) for pid in os.listdir("/proc") if pid.isdigit()]


def processes_with(token):
    """The processes whose environment carries token: all a session started, whatever their
    parent now."""
    return [pid for pid in pids() if token.encode() in read_proc(pid, "environ").split(b"\0")]


def descendants(top):
    """top and every process below it, found by parent as ctest finds them."""
    children = {}
    for pid in pids():
        fields = read_proc(pid, "stat").rsplit(b")", 1)
        if len(fields) == 2:
            children.setdefault(int(fields[1].split()[1]), []).append(pid)
    tree, pending = [], [top]
    while pending:
        pid = pending.pop()
        tree.append(pid)
        pending.extend(children.get(pid, []))
    return tree


class Session:
    """One test session as ctest starts one, marked so that all it starts can be found."""

    def __init__(self, name, command, medium=None):
        self.id = str(uuid.uuid4())
        self.token = "SESSION_CHECK=" + self.id
        env = {k: v for k, v in os.environ.items() if k not in ("WINEPREFIX", "DISPLAY")}
        env["SESSION_CHECK"] = self.id
        if medium:
            env["SESSION_MEDIUM"] = medium
        self.process = subprocess.Popen(["bash", os.path.join(SOURCE, "tools", "test-session.sh"), name] + command, env=env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                        start_new_session=True)

    def runs(self, program):
        return any(program.encode() in read_proc(pid, "cmdline") for pid in processes_with(self.token))

    def end(self, timeout=240):
        try:
            _, err = self.process.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            kill_tree_as_ctest(self)
            self.process.wait()
            raise AssertionError(f"the session did not end within {timeout} s")
        return self.process.returncode, err.decode(errors="replace")


def kill_tree_as_ctest(session):
    """ctest's timeout: every process of the test's tree stopped, then killed."""
    tree = descendants(session.process.pid)
    for sig in (signal.SIGSTOP, signal.SIGKILL):
        for pid in tree:
            try:
                os.kill(pid, sig)
            except ProcessLookupError:
                pass


class Sessions(unittest.TestCase):
    def setUp(self):
        shutil.rmtree(WORK, ignore_errors=True)
        os.makedirs(WORK)

    def tearDown(self):
        shutil.rmtree(WORK, ignore_errors=True)

    def report(self, name, medium, go=""):
        script = os.path.join(WORK, "report.py")
        with open(script, "w") as f:
            f.write(REPORT)
        report = os.path.join(WORK, name + ".json")
        command = [PYTHON, script, report, go, os.path.dirname(os.path.abspath(__file__))]
        return Session(name, command, medium), report

    def read_report(self, session, report):
        rc, err = session.end()
        self.assertEqual(0, rc, err)
        with open(report) as f:
            return json.load(f)

    def test_each_session_copies_the_medium_as_it_is_when_it_starts_read_only(self):
        medium = os.path.join(WORK, "medium")
        shutil.copytree(os.path.join(BUILD, "medium"), medium)
        with open(os.path.join(medium, "STAMP.TXT"), "w") as f:
            f.write("first build")
        first = listing(medium)
        go = os.path.join(WORK, "go")
        running, running_report = self.report("check-medium-running", medium, go)
        wait_for("the session did not start", lambda: os.path.exists(running_report + ".started"), 240)
        # A rebuild while a session runs changes nothing it sees; the next session sees all of it.
        with open(os.path.join(medium, "STAMP.TXT"), "w") as f:
            f.write("second build")
        with open(os.path.join(medium, "SETUP.EXE"), "ab") as f:
            f.write(b"a new build")
        shutil.rmtree(os.path.join(medium, "Demo"))
        with open(os.path.join(medium, "NEW.TXT"), "w") as f:
            f.write("new")
        second = listing(medium)
        open(go, "w").close()
        seen = self.read_report(running, running_report)
        self.assertEqual(read_only(first), seen["listing"])
        self.assertEqual("first build", seen["stamp"])
        after, after_report = self.report("check-medium-after", medium)
        seen = self.read_report(after, after_report)
        self.assertEqual(read_only(second), seen["listing"])
        self.assertEqual("second build", seen["stamp"])
        # The copy took nothing from the medium: it stays writable for the next build.
        self.assertEqual(second, listing(medium))
        self.assertFalse(os.path.exists(seen["prefix"]), "the session's prefix was left")

    def test_nothing_of_a_session_is_left_however_it_ends(self):
        def signal_to_session(sig):
            return lambda session: session.process.send_signal(sig)
        # How it ends, and the exit code ctest then sees.
        ends = {
            "its program ends": (None, 3),
            "ctest's timeout kills its whole tree": (kill_tree_as_ctest, -signal.SIGKILL),
            "SIGTERM to the session": (signal_to_session(signal.SIGTERM), 128 + signal.SIGTERM),
            "SIGHUP to the session": (signal_to_session(signal.SIGHUP), 128 + signal.SIGHUP),
            "Ctrl-C, SIGINT to its process group": (
                lambda session: os.killpg(session.process.pid, signal.SIGINT), 128 + signal.SIGINT),
        }
        for number, (case, (end, code)) in enumerate(ends.items()):
            with self.subTest(case):
                name = f"check-end-{number}"
                started = os.path.join(WORK, name + ".started")
                # A program of the prefix that runs until it is stopped, beside the prefix's own,
                # and one that has left the session's tree and is none of the server's, as a
                # program caught starting when its server went.
                program = "exec wine notepad" if end else "wine cmd /c exit 3"
                stray = "(setsid sleep 600 </dev/null >/dev/null 2>&1 &)"
                session = Session(name, ["bash", "-c", f'{stray}; touch "{started}" && {program}'])
                # The session's folder is named by its name and the script's process.
                prefix = os.path.join(BUILD, "sessions", f"{name}.{session.process.pid}")
                if end:
                    wait_for("the session's program did not start", lambda: os.path.exists(started), 240)
                    wait_for("notepad did not start", lambda: session.runs("notepad"), 120)
                    self.assertTrue(os.path.isdir(prefix), f"the session runs in no folder {prefix}")
                    end(session)
                rc, err = session.end()
                self.assertEqual(code, rc, err)
                wait_for("processes of the session are still running: "
                         f"{[read_proc(pid, 'cmdline') for pid in processes_with(session.token)]}",
                         lambda: not processes_with(session.token), 60)
                self.assertFalse(os.path.exists(prefix), "the copy of the prefix was left")


if __name__ == "__main__":
    SOURCE, BUILD, WORK = sys.argv[1:4]
    del sys.argv[1:4]
    unittest.main(verbosity=2)
