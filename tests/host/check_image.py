#!/usr/bin/env python3
"""Reads a built program (SETUP.EXE, UNINST.EXE) with an independent PE reader and checks the hardening of the
image: the loader flags, the oldest system it claims, relocations that let it move, and that
it names no DLL but the system's own."""
import sys
import unittest

import pefile

EXE = sys.argv.pop(1)

DYNAMIC_BASE, NX_COMPAT, TERMINAL_SERVER_AWARE = 0x0040, 0x0100, 0x8000
RELOCS_STRIPPED = 0x0001
WINDOWS_GUI = 2
# DLLs every Windows from Vista on has in System32 and lists among its known DLLs.
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "msvcrt.dll"}
# Loaded by the program itself once the DLL search is restricted, never by the import table.
LOADED_LATE = {"shell32.dll", "ole32.dll"}


class Image(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.pe = pefile.PE(EXE)

    def test_loader_flags(self):
        flags = self.pe.OPTIONAL_HEADER.DllCharacteristics
        for name, bit in (("DYNAMIC_BASE", DYNAMIC_BASE), ("NX_COMPAT", NX_COMPAT),
                          ("TERMINAL_SERVER_AWARE", TERMINAL_SERVER_AWARE)):
            with self.subTest(name):
                self.assertTrue(flags & bit, f"{name} missing from {flags:#06x}")

    def test_subsystem_is_the_gui_of_vista(self):
        header = self.pe.OPTIONAL_HEADER
        self.assertEqual(WINDOWS_GUI, header.Subsystem)
        self.assertEqual((6, 0), (header.MajorSubsystemVersion, header.MinorSubsystemVersion))

    def test_relocations_stay_so_that_the_image_can_move(self):
        self.assertFalse(self.pe.FILE_HEADER.Characteristics & RELOCS_STRIPPED)
        directory = self.pe.OPTIONAL_HEADER.DATA_DIRECTORY[
            pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_BASERELOC"]]
        self.assertGreater(directory.Size, 0)
        blocks = getattr(self.pe, "DIRECTORY_ENTRY_BASERELOC", [])
        self.assertGreater(sum(len(block.entries) for block in blocks), 100)

    def test_every_imported_dll_is_a_system_dll(self):
        imported = [entry.dll.decode().lower() for entry in self.pe.DIRECTORY_ENTRY_IMPORT]
        self.assertEqual([], [dll for dll in imported if dll not in SYSTEM_DLLS])

    def test_the_shell_and_com_are_not_in_the_import_table(self):
        imported = {entry.dll.decode().lower() for entry in self.pe.DIRECTORY_ENTRY_IMPORT}
        self.assertEqual(set(), imported & LOADED_LATE)


if __name__ == "__main__":
    unittest.main(verbosity=2)
