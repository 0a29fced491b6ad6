#!/usr/bin/env python3
"""Builds the medium signed twice, each in a build folder of its own: as a release, with a key on a
software PKCS#11 token (SoftHSM) and time stamps from a server on the loopback, and with a
PKCS#12 file. Checks every program on each medium against the test CA, the time stamp included,
the image holding the signed bytes, a title its maker signed keeping its signature, a typical run
of the signed setup from the image, and that a wrong password or PIN, a time stamp server that
does not answer, or a missing part of the key stops the build or its configuration."""
import io
import os
import secrets
import shutil
import socket
import subprocess
import sys
import unittest

import pycdlib

from timestamp_server import TimestampServer
from titles import ENTRIES

SOURCE, WORK, UNSIGNED, HOOKS = sys.argv[1:5]
del sys.argv[1:5]
KEYS = os.path.join(WORK, "keys")
CA = os.path.join(KEYS, "ca.pem")
MAKER = os.path.join(KEYS, "maker.pem")
PUBLISHER = os.path.join(KEYS, "publisher.pem")
CHAIN = os.path.join(KEYS, "chain.pem")
PFX = os.path.join(KEYS, "publisher.pfx")
PASSWORD_FILE = os.path.join(KEYS, "password")
# The token's PIN and the PKCS#12 file's password, both read from PASSWORD_FILE.
PASSWORD = "throwaway" + secrets.token_hex(8)
TOKEN_MODULE = "/usr/lib/softhsm/libsofthsm2.so"
TOKEN_KEY = "pkcs11:token=Publisher;object=code%20signing;type=private"
DRIVE_G = os.path.join(os.environ["WINEPREFIX"], "medium-iso")
PROGRAMS = ["SETUP.EXE", "UNINST.EXE"] + [f"{e.folder}/{e.folder}.exe" for e in ENTRIES]
os.environ["SOFTHSM2_CONF"] = os.path.join(KEYS, "softhsm2.conf")


def run(*args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, errors="replace", stdin=subprocess.DEVNULL, **kwargs)


def check(*args):
    result = run(*args)
    assert result.returncode == 0, f"{' '.join(args)}:\n{result.stdout}{result.stderr}"


def said(result):
    """What a command printed, on one line: CMake wraps its messages."""
    return " ".join((result.stdout + result.stderr).split())


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write_password(text):
    with open(PASSWORD_FILE, "w") as f:
        f.write(text + "\n")


def make_certificate(name, subject, issuer, *extensions):
    """A key and a certificate for two days, issued by ISSUER (a name made before) or by itself."""
    key, cert = os.path.join(KEYS, name + ".key"), os.path.join(KEYS, name + ".pem")
    issued = ["-CA", os.path.join(KEYS, issuer + ".pem"), "-CAkey", os.path.join(KEYS, issuer + ".key")] if issuer else []
    added = [arg for extension in extensions for arg in ("-addext", extension)]
    check("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=" + subject,
          "-keyout", key, "-out", cert, *issued, *added)


def make_keys():
    make_certificate("ca", "Throwaway test CA", None, "basicConstraints=critical,CA:true",
                     "keyUsage=critical,keyCertSign,cRLSign")
    leaf = ("basicConstraints=critical,CA:false", "keyUsage=critical,digitalSignature")
    make_certificate("publisher", "Throwaway test publisher", "ca", *leaf, "extendedKeyUsage=codeSigning")
    make_certificate("tsa", "Throwaway test time stamps", "ca", *leaf, "extendedKeyUsage=critical,timeStamping")
    make_certificate("maker", "Throwaway title maker", None, *leaf, "extendedKeyUsage=codeSigning")
    with open(CHAIN, "wb") as f:
        f.write(read(PUBLISHER) + read(CA))
    write_password(PASSWORD)
    check("openssl", "pkcs12", "-export", "-in", PUBLISHER, "-inkey", os.path.join(KEYS, "publisher.key"),
          "-certfile", CA, "-out", PFX, "-passout", "file:" + PASSWORD_FILE)
    os.makedirs(os.path.join(KEYS, "tokens"))
    with open(os.environ["SOFTHSM2_CONF"], "w") as f:
        f.write(f"directories.tokendir = {os.path.join(KEYS, 'tokens')}\nobjectstore.backend = file\n"
                "log.level = ERROR\n")
    check("softhsm2-util", "--init-token", "--free", "--label", "Publisher", "--so-pin", secrets.token_hex(8),
          "--pin", PASSWORD)
    check("softhsm2-util", "--import", os.path.join(KEYS, "publisher.key"), "--token", "Publisher",
          "--label", "code signing", "--id", "01", "--pin", PASSWORD)


def signing_options(timestamp):
    return {"token": [f"-DSETUP_SIGN_PKCS11_MODULE={TOKEN_MODULE}", f"-DSETUP_SIGN_KEY={TOKEN_KEY}",
                      f"-DSETUP_SIGN_CERT={CHAIN}", f"-DSETUP_SIGN_PASSWORD_FILE={PASSWORD_FILE}",
                      f"-DSETUP_SIGN_TIMESTAMP={timestamp}", "-DSETUP_RELEASE=ON"],
            "pkcs12": [f"-DSETUP_SIGN_PFX={PFX}", f"-DSETUP_SIGN_PASSWORD_FILE={PASSWORD_FILE}"]}


def configure(build, *options):
    return run("cmake", "--preset", "mingw", "-B", build, *options, cwd=SOURCE)


def build_medium(build):
    return run("cmake", "--build", build, "--target", "medium_iso")


def verify(program):
    return run("osslsigncode", "verify", "-CAfile", CA, "-TSA-CAfile", CA, "-in", program)


def read_image(build):
    """Each program's bytes in the build's medium.iso, by its path on the medium."""
    iso = pycdlib.PyCdlib()
    iso.open(os.path.join(build, "medium.iso"))
    try:
        found = {}
        for program in PROGRAMS:
            out = io.BytesIO()
            iso.get_file_from_iso_fp(out, joliet_path="/" + program)
            found[program] = out.getvalue()
        return found
    finally:
        iso.close()


class SignedBuilds(unittest.TestCase):
    # Each build: its folder, and whether its programs carry a time stamp.
    BUILDS = {"token": (os.path.join(WORK, "token"), True), "pkcs12": (os.path.join(WORK, "pkcs12"), False)}

    @classmethod
    def setUpClass(cls):
        shutil.rmtree(WORK, ignore_errors=True)
        os.makedirs(KEYS)
        make_keys()
        cls.timestamps = TimestampServer(KEYS, os.path.join(KEYS, "tsa.pem"), os.path.join(KEYS, "tsa.key"), CA)
        cls.timestamps.__enter__()
        cls.options = signing_options(cls.timestamps.url)
        for way, (build, _) in cls.BUILDS.items():
            result = configure(build, *cls.options[way])
            assert result.returncode == 0, result.stdout + result.stderr
            result = build_medium(build)
            assert result.returncode == 0, result.stdout[-3000:] + result.stderr[-3000:]

    @classmethod
    def tearDownClass(cls):
        cls.timestamps.__exit__(None, None, None)

    def medium(self, build, program=""):
        return os.path.join(build, "medium", *program.split("/"))

    def test_every_program_on_the_medium_verifies_against_the_ca_with_its_time_stamp(self):
        for way, (build, stamped) in self.BUILDS.items():
            found = sorted(os.path.relpath(os.path.join(root, name), self.medium(build)).replace(os.sep, "/")
                           for root, _, names in os.walk(self.medium(build)) for name in names
                           if name.lower().endswith(".exe"))
            self.assertEqual(sorted(PROGRAMS), found, way)
            for program in PROGRAMS:
                with self.subTest(way=way, program=program):
                    result = verify(self.medium(build, program))
                    self.assertEqual(0, result.returncode, result.stdout + result.stderr)
                    self.assertIn("Signature verification: ok", result.stdout)
                    self.assertIn("SHA256", result.stdout)
                    self.assertIn("Throwaway test publisher", result.stdout)
                    if stamped:
                        self.assertIn("Timestamp Server Signature verification: ok", result.stdout)
        self.assertEqual([], self.timestamps.failures)
        unsigned = verify(UNSIGNED)
        self.assertNotEqual(0, unsigned.returncode, "an unsigned program passed the check")

    def test_image_holds_the_signed_bytes_of_the_medium(self):
        unsigned = read(UNSIGNED)
        for way, (build, _) in self.BUILDS.items():
            image = read_image(build)
            for program in PROGRAMS:
                with self.subTest(way=way, program=program):
                    self.assertEqual(read(self.medium(build, program)), image[program])
            self.assertNotEqual(unsigned, read(self.medium(build, "SETUP.EXE")), way)

    def test_password_is_nowhere_in_the_build_folders(self):
        needle = PASSWORD.encode()
        for build, _ in self.BUILDS.values():
            for root, _, names in os.walk(build):
                for name in names:
                    path = os.path.join(root, name)
                    if os.path.isfile(path) and not os.path.islink(path):
                        self.assertNotIn(needle, read(path), path)

    def test_a_program_its_maker_signed_keeps_its_signature(self):
        folder = os.path.join(WORK, "maker-signed")
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(os.path.join(folder, "Title"))
        check("osslsigncode", "sign", "-certs", MAKER, "-key", os.path.join(KEYS, "maker.key"), "-h", "sha256",
              "-in", UNSIGNED, "-out", os.path.join(folder, "Title", "Title.exe"))
        shutil.copy(UNSIGNED, os.path.join(folder, "SETUP.EXE"))
        shutil.copy(os.path.join(SOURCE, "res", "AUTORUN.INF"), os.path.join(folder, "AUTORUN.INF"))
        before = {name: read(os.path.join(folder, name)) for name in ("Title/Title.exe", "AUTORUN.INF")}
        build = self.BUILDS["token"][0]
        result = run(sys.executable, os.path.join(SOURCE, "cmake", "sign-medium.py"),
                     os.path.join(build, "signing-settings.txt"), folder)
        self.assertEqual(0, result.returncode, result.stdout + result.stderr)
        for name, data in before.items():
            self.assertEqual(data, read(os.path.join(folder, name)), name)
        maker = run("osslsigncode", "verify", "-CAfile", MAKER, "-in", os.path.join(folder, "Title", "Title.exe"))
        self.assertIn("Throwaway title maker", maker.stdout)
        ours = verify(os.path.join(folder, "SETUP.EXE"))
        self.assertEqual(0, ours.returncode, ours.stdout + ours.stderr)
        self.assertIn("Throwaway test publisher", ours.stdout)
        self.assertEqual(["AUTORUN.INF", "SETUP.EXE", "Title"], sorted(os.listdir(folder)))

    def test_signed_program_runs_the_typical_install_from_the_image(self):
        build = self.BUILDS["token"][0]
        # An earlier check leaves the drive read-only, as a CD, which only root could remove.
        if os.path.isdir(DRIVE_G):
            subprocess.run(["chmod", "-R", "u+w", DRIVE_G], check=True)
        shutil.rmtree(DRIVE_G)
        shutil.copytree(self.medium(build), DRIVE_G)
        self.assertEqual(read_image(build)["SETUP.EXE"], read(os.path.join(DRIVE_G, "SETUP.EXE")))
        env = dict(os.environ, SETUP_MEDIUM="G:")
        result = run("wine", HOOKS, "--gtest_filter=FromImage.*", env=env, timeout=240)
        self.assertEqual(0, result.returncode, result.stdout[-3000:])
        self.assertIn("[  PASSED  ] 1 test", result.stdout)

    def test_a_failed_signing_stops_the_build_and_leaves_no_medium(self):
        # A port bound but not listening refuses every connection.
        with socket.socket() as closed:
            closed.bind(("127.0.0.1", 0))
            silent = f"http://127.0.0.1:{closed.getsockname()[1]}/"
            cases = [("token", "a wrong PIN", "not the password", None),
                     ("pkcs12", "a wrong password", "not the password", None),
                     ("token", "no time stamp", PASSWORD, silent)]
            for way, what, password, timestamp in cases:
                build = self.BUILDS[way][0]
                with self.subTest(way=way, what=what):
                    write_password(password)
                    if timestamp:
                        self.assertEqual(0, configure(build, f"-DSETUP_SIGN_TIMESTAMP={timestamp}").returncode)
                    try:
                        result = build_medium(build)
                        self.assertNotEqual(0, result.returncode, "the build passed with " + what)
                        self.assertRegex(said(result), r"Signing \S+\.(EXE|exe) failed")
                        for left in ("medium", "medium.staged", "medium.iso"):
                            self.assertFalse(os.path.exists(os.path.join(build, left)), left)
                        self.assertEqual([], [n for n in os.listdir(build) if ".signing-" in n])
                    finally:
                        # Whatever the case left, the other checks find the build signed as before.
                        write_password(PASSWORD)
                        if timestamp:
                            configure(build, f"-DSETUP_SIGN_TIMESTAMP={self.timestamps.url}")
                        rebuilt = build_medium(build)
                    self.assertEqual(0, rebuilt.returncode, rebuilt.stdout[-3000:])

    def test_a_missing_part_of_the_key_stops_at_configure(self):
        build = os.path.join(WORK, "unconfigured")
        missing = os.path.join(KEYS, "none")
        token = {"SETUP_SIGN_PKCS11_MODULE": TOKEN_MODULE, "SETUP_SIGN_KEY": TOKEN_KEY, "SETUP_SIGN_CERT": CHAIN,
                 "SETUP_SIGN_PASSWORD_FILE": PASSWORD_FILE}
        pkcs12 = {"SETUP_SIGN_PFX": PFX, "SETUP_SIGN_PASSWORD_FILE": PASSWORD_FILE}
        stamped = {"SETUP_SIGN_TIMESTAMP": self.timestamps.url}
        release = {"SETUP_RELEASE": "ON"}
        cases = [
            ({**pkcs12, "SETUP_SIGN_PFX": missing + ".pfx"}, ["no certificate file at"]),
            ({**pkcs12, "SETUP_SIGN_PASSWORD_FILE": missing}, ["no password file at"]),
            ({**pkcs12, "SETUP_SIGN_PASSWORD_FILE": ""}, ["SETUP_SIGN_PFX is set but SETUP_SIGN_PASSWORD_FILE is not"]),
            ({**token, "SETUP_SIGN_PASSWORD_FILE": ""}, ["SETUP_SIGN_KEY is set but SETUP_SIGN_PASSWORD_FILE is not"]),
            ({"SETUP_SIGN_PASSWORD_FILE": PASSWORD_FILE}, ["no key is"]),
            ({**token, **pkcs12}, ["both set: name one key"]),
            ({"SETUP_SIGN_PKCS11_MODULE": TOKEN_MODULE, "SETUP_SIGN_PASSWORD_FILE": PASSWORD_FILE},
             ["SETUP_SIGN_KEY, SETUP_SIGN_CERT not set"]),
            ({**token, "SETUP_SIGN_CERT": ""}, ["SETUP_SIGN_CERT not set"]),
            ({**token, "SETUP_SIGN_PKCS11_MODULE": missing + ".so"}, ["no PKCS#11 module at"]),
            ({**token, "SETUP_SIGN_CERT": missing + ".pem"}, ["no certificate chain at"]),
            ({**token, "SETUP_SIGN_KEY": os.path.join(KEYS, "publisher.key")}, ["is not a pkcs11: URI"]),
            (release, ["a signing key (SETUP_SIGN_PFX", "a time stamp server (SETUP_SIGN_TIMESTAMP) not set"]),
            ({**release, **token}, ["SETUP_RELEASE is ON", ": a time stamp server (SETUP_SIGN_TIMESTAMP) not set"]),
            ({**release, **stamped}, ["SETUP_RELEASE is ON", ": a signing key (SETUP_SIGN_PFX"]),
        ]
        every = ["SETUP_SIGN_PFX", "SETUP_SIGN_PKCS11_MODULE", "SETUP_SIGN_KEY", "SETUP_SIGN_CERT",
                 "SETUP_SIGN_PASSWORD_FILE", "SETUP_SIGN_TIMESTAMP", "SETUP_RELEASE"]
        for values, messages in cases:
            with self.subTest(values=values):
                # Every variable is given each time, so that none stays in the cache from the last case.
                result = configure(build, *(f"-D{name}={values.get(name, '')}" for name in every))
                self.assertNotEqual(0, result.returncode, said(result))
                for message in messages:
                    self.assertIn(message, said(result))
                self.assertFalse(os.path.exists(os.path.join(build, "signing-settings.txt")))


if __name__ == "__main__":
    unittest.main(verbosity=2)
