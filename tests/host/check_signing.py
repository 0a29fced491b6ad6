#!/usr/bin/env python3
"""Builds the product signed with a throwaway self-signed certificate, in a build folder of its
own, and checks the signature, the medium and image holding the signed bytes, a typical run of the
signed program from the image, and that a wrong password or a missing certificate stops the build."""
import io
import os
import secrets
import shutil
import subprocess
import sys
import unittest

import pycdlib

SOURCE, WORK, UNSIGNED, HOOKS = sys.argv[1:5]
del sys.argv[1:5]
KEYS = os.path.join(WORK, "keys")
BUILD = os.path.join(WORK, "build")
CERT = os.path.join(KEYS, "cert.pem")
PFX = os.path.join(KEYS, "cert.pfx")
PASSWORD_FILE = os.path.join(KEYS, "password")
PASSWORD = "throwaway " + secrets.token_hex(8)
SIGNED = os.path.join(BUILD, "SETUP.EXE")
SIGNED_REMOVER = os.path.join(BUILD, "UNINST.EXE")
DRIVE_G = os.path.join(os.environ["WINEPREFIX"], "medium-iso")


def run(*args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, errors="replace", **kwargs)


def configure(build, pfx, password_file):
    return run("cmake", "--preset", "mingw", "-B", build, f"-DSETUP_SIGN_PFX={pfx}",
               f"-DSETUP_SIGN_PASSWORD_FILE={password_file}", cwd=SOURCE)


def build_product():
    return run("cmake", "--build", BUILD, "--target", "medium_iso")


def write_password(text):
    with open(PASSWORD_FILE, "w") as f:
        f.write(text + "\n")


def read_iso(path):
    iso = pycdlib.PyCdlib()
    iso.open(os.path.join(BUILD, "medium.iso"))
    try:
        out = io.BytesIO()
        iso.get_file_from_iso_fp(out, joliet_path=path)
        return out.getvalue()
    finally:
        iso.close()


def said(result):
    """What a command printed, on one line: CMake wraps its messages."""
    return " ".join((result.stdout + result.stderr).split())


def read(path):
    with open(path, "rb") as f:
        return f.read()


class SignedBuild(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        shutil.rmtree(WORK, ignore_errors=True)
        os.makedirs(KEYS)
        write_password(PASSWORD)
        for step in (
                ("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                 "-subj", "/CN=Throwaway test publisher", "-keyout", os.path.join(KEYS, "key.pem"),
                 "-out", CERT),
                ("openssl", "pkcs12", "-export", "-in", CERT, "-inkey", os.path.join(KEYS, "key.pem"),
                 "-out", PFX, "-passout", "file:" + PASSWORD_FILE)):
            result = run(*step)
            assert result.returncode == 0, result.stderr
        result = configure(BUILD, PFX, PASSWORD_FILE)
        assert result.returncode == 0, result.stdout + result.stderr
        result = build_product()
        assert result.returncode == 0, result.stdout[-3000:]

    def test_signature_verifies_against_the_certificate_with_sha256(self):
        result = run("osslsigncode", "verify", "-CAfile", CERT, "-in", SIGNED)
        self.assertEqual(0, result.returncode, result.stdout + result.stderr)
        self.assertIn("Signature verification: ok", result.stdout)
        self.assertIn("SHA256", result.stdout)
        self.assertIn("Throwaway test publisher", result.stdout)
        remover = run("osslsigncode", "verify", "-CAfile", CERT, "-in", SIGNED_REMOVER)
        self.assertEqual(0, remover.returncode, remover.stdout + remover.stderr)
        self.assertIn("Signature verification: ok", remover.stdout)
        unsigned = run("osslsigncode", "verify", "-CAfile", CERT, "-in", UNSIGNED)
        self.assertNotEqual(0, unsigned.returncode, "an unsigned program passed the check")

    def test_medium_and_image_hold_the_signed_bytes(self):
        signed = read(SIGNED)
        self.assertNotEqual(read(UNSIGNED), signed)
        self.assertEqual(signed, read(os.path.join(BUILD, "medium", "SETUP.EXE")))
        self.assertEqual(signed, read_iso("/SETUP.EXE"))
        remover = read(SIGNED_REMOVER)
        self.assertEqual(remover, read(os.path.join(BUILD, "medium", "UNINST.EXE")))
        self.assertEqual(remover, read_iso("/UNINST.EXE"))

    def test_password_is_nowhere_in_the_build_folder(self):
        needle = PASSWORD.encode()
        for root, _, names in os.walk(BUILD):
            for name in names:
                path = os.path.join(root, name)
                if os.path.isfile(path) and not os.path.islink(path):
                    self.assertNotIn(needle, read(path), path)

    def test_signed_program_runs_the_typical_install_from_the_image(self):
        # An earlier check leaves the drive read-only, as a CD, which only root could remove.
        if os.path.isdir(DRIVE_G):
            subprocess.run(["chmod", "-R", "u+w", DRIVE_G], check=True)
        shutil.rmtree(DRIVE_G)
        shutil.copytree(os.path.join(BUILD, "medium"), DRIVE_G)
        self.assertEqual(read_iso("/SETUP.EXE"), read(os.path.join(DRIVE_G, "SETUP.EXE")))
        env = dict(os.environ, SETUP_MEDIUM="G:")
        result = run("wine", HOOKS, "--gtest_filter=FromImage.*", env=env, timeout=240)
        self.assertEqual(0, result.returncode, result.stdout[-3000:])
        self.assertIn("[  PASSED  ] 1 test", result.stdout)

    def test_wrong_password_stops_the_build_and_leaves_no_unsigned_image(self):
        write_password("not the password")
        try:
            result = build_product()
            self.assertNotEqual(0, result.returncode, "the build passed with a wrong password")
            # The program whose signing ran first says so; either takes everything signed down.
            self.assertRegex(said(result), "Signing (SETUP|UNINST).EXE failed")
            # The medium goes whole: the titles alone would be half a medium.
            for left in ("SETUP.EXE", "UNINST.EXE", "medium.iso", "medium"):
                self.assertFalse(os.path.exists(os.path.join(BUILD, left)), left)
        finally:
            write_password(PASSWORD)
        result = build_product()
        self.assertEqual(0, result.returncode, result.stdout[-3000:])

    def test_missing_certificate_or_password_file_stops_at_configure(self):
        cases = [
            (os.path.join(KEYS, "none.pfx"), PASSWORD_FILE, "no certificate file at"),
            (PFX, os.path.join(KEYS, "none"), "no password file at"),
            (PFX, "", "SETUP_SIGN_PASSWORD_FILE is not"),
        ]
        for pfx, password_file, message in cases:
            with self.subTest(pfx=pfx, password_file=password_file):
                build = os.path.join(WORK, "unconfigured")
                shutil.rmtree(build, ignore_errors=True)
                result = configure(build, pfx, password_file)
                self.assertNotEqual(0, result.returncode)
                self.assertIn(message, said(result))


if __name__ == "__main__":
    unittest.main(verbosity=2)
