#!/usr/bin/env python3
"""Reads the built UNINST.EXE with an independent PE reader and compares its resources with the
values written out below: its own strings and the titles' names as Windows-1252 bytes, its icon,
its manifest and its version block. It has no dialog template, only message boxes; one added would
be judged as the setup's are (dialog_rules: its controls inside it and apart)."""
import struct
import sys
import unittest

from dialog_rules import layout_faults
from pe_resources import RT_DIALOG, RT_GROUP_ICON, RT_MANIFEST, Program, active_code_pages, parse_dialog
from titles import ENTRIES

EXE = sys.argv.pop(1)

# The remover's own texts; the titles' names, which it shares with the setup, from the catalogue.
STRINGS = {
    201: "Ce titre ne fait pas partie de la collection Quenvik : rien n'a été supprimé.",
    202: "%s n'est pas installé sur cet ordinateur.",
    203: "Voulez-vous supprimer %s de votre ordinateur ?",
    204: "%s est en cours d'utilisation. Fermez-le, puis recommencez.",
    205: "%s a été supprimé de votre ordinateur.",
    206: "Les fichiers que vous avez ajoutés ou modifiés restent dans %s.",
    207: "%s n'a pas pu être retiré de la liste des programmes installés.",
    208: "Ce programme de désinstallation ne se trouve pas dans le dossier d'installation de %s : "
         "rien n'a été supprimé.",
    209: "Une installation ou une suppression est déjà en cours. Recommencez lorsqu'elle sera terminée.",
    210: "Pour supprimer un titre, utilisez la liste des programmes installés de Windows.",
    211: "Impossible de supprimer %s : l'accès à %s est refusé.",
    212: "Impossible de supprimer %s : le dossier %s n'est pas celui que l'installation a créé.",
    213: "Impossible de supprimer %s : le dossier %s est introuvable ou ne peut pas être vérifié.",
}
STRINGS.update({e.ids["name"]: e.display_name for e in ENTRIES if e.is_title})


class RemoverResources(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.program = Program(EXE)

    def entries(self, rtype):
        return self.program.entries(rtype)

    def test_string_table_holds_exactly_the_removers_texts_as_windows_1252(self):
        strings = self.program.strings()
        program = {k: v for k, v in strings.items() if k < 0xE000}
        self.assertEqual(sorted(STRINGS), sorted(program))
        for sid, text in STRINGS.items():
            self.assertEqual(text.encode("cp1252"), program[sid].encode("cp1252"), sid)
        self.assertEqual("A required resource was unavailable.", strings.get(61474))

    def test_no_window_of_its_own_and_one_icon(self):
        self.assertEqual([], list(self.entries(RT_DIALOG)))
        icons = list(self.entries(RT_GROUP_ICON))
        self.assertEqual([1], [i for i, _ in icons])
        self.assertGreater(struct.unpack_from("<HHH", icons[0][1])[2], 0)

    def test_every_dialog_keeps_its_controls_inside_it_and_apart(self):
        for did, data in self.entries(RT_DIALOG):
            with self.subTest(dialog=did):
                faults = layout_faults(parse_dialog(data))
                if faults:
                    self.fail("\n".join(faults))

    def test_manifest_asks_for_elevation_and_utf8(self):
        manifests = [data for i, data in self.entries(RT_MANIFEST) if i == 1]
        self.assertEqual(1, len(manifests))
        manifest = manifests[0].decode("utf-8")
        self.assertIn('requestedExecutionLevel level="requireAdministrator" uiAccess="false"', manifest)
        self.assertIn('name="Tolvane.Uninstall"', manifest)
        # It finds the names the setup wrote in UTF-8, whatever the system's code page.
        self.assertEqual(["UTF-8"], active_code_pages(manifest))

    def test_version_block(self):
        self.assertEqual((0x00010000, 0x00000001), self.program.fixed_version()[:2])
        self.assertEqual([(b"040C04E4", {
            b"CompanyName": b"Tolvane Software",
            b"FileDescription": b"Tolvane Software uninstaller",
            b"InternalName": b"UNINST",
            b"OriginalFilename": b"UNINST.EXE",
            b"ProductName": b"Quenvik",
        })], self.program.version_strings())


if __name__ == "__main__":
    unittest.main(verbosity=2)
