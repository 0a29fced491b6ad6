#!/usr/bin/env python3
"""Signs with Authenticode (SHA-256) every program in a folder that is not signed yet: a program
its maker signed keeps its signature. How to sign is read from the settings the configure step
wrote (see Signing.cmake). When a program cannot be signed, the folder and the further paths
given are removed, so that no half-signed medium is left.
Usage: sign-medium.py SETTINGS FOLDER [REMOVED_ON_FAILURE...]"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

# A token or time stamp server that never answers fails the build rather than holding it.
SIGN_TIMEOUT_S = 300


def read_settings(path):
    with open(path, encoding="utf-8") as f:
        return dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)


def certificate_table_size(path):
    """None when the file is not a PE image, else the size of its certificate table (0: unsigned)."""
    with open(path, "rb") as f:
        dos = f.read(64)
        if len(dos) < 64 or dos[:2] != b"MZ":
            return None
        f.seek(struct.unpack_from("<I", dos, 60)[0])
        head = f.read(24 + 112 + 5 * 8)
    if len(head) < 26 or head[:4] != b"PE\0\0":
        return None
    # The data directories follow the optional header's fixed part, longer in PE32+.
    fixed = {0x10B: 96, 0x20B: 112}.get(struct.unpack_from("<H", head, 24)[0])
    if fixed is None:
        return None
    directories = 24 + fixed
    if len(head) < directories + 5 * 8 or struct.unpack_from("<I", head, directories - 4)[0] < 5:
        return 0
    return struct.unpack_from("<I", head, directories + 4 * 8 + 4)[0]


def sign_command(settings, source, target):
    if "pkcs12" in settings:
        key = ["-pkcs12", settings["pkcs12"]]
    else:
        # No -pkcs11engine: osslsigncode 2.5 cannot load the engine by path, and both 2.5 and 2.9
        # find OpenSSL's installed pkcs11 engine by its name.
        key = ["-pkcs11module", settings["pkcs11_module"], "-certs", settings["certs"], "-key", settings["key"]]
    timestamp = ["-ts", settings["timestamp"]] if settings["timestamp"] else []
    return [settings["osslsigncode"], "sign", *key, "-readpass", settings["password_file"], "-h", "sha256",
            *timestamp, "-in", source, "-out", target]


def what_signs(settings):
    if "pkcs12" in settings:
        said = f"the certificate {settings['pkcs12']} and the password in {settings['password_file']}"
    else:
        said = (f"the key {settings['key']} of the module {settings['pkcs11_module']}, the chain "
                f"{settings['certs']} and the PIN in {settings['password_file']}")
    if settings["timestamp"]:
        said += f", time-stamped by {settings['timestamp']}"
    return said


def remove(paths):
    for path in paths:
        if os.path.isdir(path) and not os.path.islink(path):
            shutil.rmtree(path)
        elif os.path.lexists(path):
            os.remove(path)


def main():
    settings_file, folder, *also_removed = sys.argv[1:]
    settings = read_settings(settings_file)
    folder = os.path.abspath(folder)
    programs = []
    for root, dirs, names in os.walk(folder):
        dirs.sort()
        for path in (os.path.join(root, name) for name in sorted(names)):
            table = certificate_table_size(path)
            if table is not None:
                programs.append((path, table))
    signed, kept = [], []
    # The signed copy is written outside the folder, so an interrupted build leaves nothing in it.
    work = tempfile.mkdtemp(prefix=os.path.basename(folder) + ".signing-", dir=os.path.dirname(folder))
    try:
        for program, table in programs:
            name = os.path.relpath(program, folder).replace(os.sep, "/")
            if table:
                kept.append(name)
                continue
            out = os.path.join(work, "signed")
            try:
                result = subprocess.run(sign_command(settings, program, out), stdin=subprocess.DEVNULL,
                                        capture_output=True, text=True, errors="replace", timeout=SIGN_TIMEOUT_S)
                rc, said = result.returncode, (result.stdout + result.stderr).strip()
            except subprocess.TimeoutExpired:
                rc, said = None, f"(no answer in {SIGN_TIMEOUT_S} s)"
            if rc != 0 or not os.path.isfile(out):
                remove([folder, *also_removed])
                print(f"Signing {name} failed with {what_signs(settings)}: a wrong password or PIN, a key "
                      f"or certificate that cannot sign, or no time stamp? So that no half-signed medium is "
                      f"left, {' and '.join([folder, *also_removed])} were removed.\nosslsigncode said:\n{said}",
                      file=sys.stderr)
                return 1
            shutil.copymode(program, out)
            os.replace(out, program)
            signed.append(name)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"Signed {', '.join(signed) or 'nothing'}" + (f"; kept its maker's signature: {', '.join(kept)}" if kept else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
