#!/usr/bin/env python3
"""Reads the built SETUP.EXE with an independent PE reader and judges its resources: the strings
as Windows-1252 bytes against the texts written out below; every dialog template by what it must
be (dialog_rules: its controls inside it and apart, the form written out below kept, a control
added since judged by the layout alone); icon and bitmap formats; the version block; and every
entry of the catalogue's table with the parts it has in the program."""
import struct
import sys
import unittest

from dialog_rules import UNNAMED, form_faults, layout_faults
from pe_resources import (BUTTON, RT_BITMAP, RT_DIALOG, RT_GROUP_ICON, STATIC, Control, Program, Template,
                          active_code_pages, parse_dialog)
from titles import ENTRIES

WS_POPUP, WS_VISIBLE, WS_CAPTION, WS_SYSMENU = 0x80000000, 0x10000000, 0x00C00000, 0x00080000
WS_CHILD, WS_TABSTOP, WS_GROUP = 0x40000000, 0x00010000, 0x00020000
DS_ABSALIGN, DS_SETFONT, DS_MODALFRAME = 0x01, 0x40, 0x80
WS_EX_APPWINDOW = 0x00040000
BS_PUSHBUTTON, BS_DEFPUSHBUTTON, BS_AUTOCHECKBOX, BS_OWNERDRAW = 0, 1, 3, 11
SS_LEFT, SS_ICON, SS_LEFTNOWORDWRAP = 0, 3, 0xC

# The program's own texts; the titles' names are added from the catalogue below.
STRINGS = {
    101: "Impossible de créer un répertoire dans le menu Démarrer.",
    102: "Chemin invalide !",
    107: "Installation terminée.\n\nCliquez sur l'icône du programme que vous souhaitez lancer "
         "ou cliquez sur Quitter pour sortir.",
    108: "Patientez s'il vous plaît...",
    110: "Pour lancer l'un des programmes, sélectionnez-le dans le groupe Quenvik du menu Démarrer.",
    111: "Annuler",
    112: "Quitter",
    113: "Impossible de copier les fichiers de %s depuis le disque.",
    114: "Espace disque insuffisant pour installer %s.",
    115: "%s est en cours d'utilisation. Fermez-le, puis relancez l'installation.",
    116: "Demo",
    117: "Impossible d'installer %s dans %s.",
    118: "Installation en cours…",
    119: "Impossible d'ajouter %s à la liste des programmes installés.",
    120: "Impossible d'utiliser le dossier %s : d'autres utilisateurs peuvent le modifier.",
    121: "Une installation ou une suppression est déjà en cours. Recommencez lorsqu'elle sera terminée.",
}
STRINGS.update({e.ids["name"]: e.display_name for e in ENTRIES if e.is_title})


def dialog(extended, style, exstyle, rect, controls):
    controls = [Control(cid, cls, cstyle | WS_CHILD, text, crect) for cid, cls, cstyle, text, crect in controls]
    return Template(extended, style | DS_SETFONT, exstyle, "Tolvane Software", (10, "MS Sans Serif"), rect,
                    controls, "", "")


# The form each template keeps, its controls in order as (id, class, style without WS_CHILD, text
# or icon ordinal, (x, y, cx, cy)). A control not listed (a fourth title's) may come between them.
FORMS = {
    102: dialog(True, WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, WS_EX_APPWINDOW,
                (0, 0, 245, 183), [
                    (1, BUTTON, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, "OK", (52, 143, 50, 14)),
                    (2, BUTTON, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, "Annuler", (143, 143, 50, 14)),
                    (UNNAMED, STATIC, WS_VISIBLE | SS_ICON, 143, (37, 30, 18, 20)),
                    (UNNAMED, STATIC, WS_VISIBLE | SS_ICON, 133, (37, 61, 18, 20)),
                    (UNNAMED, STATIC, WS_VISIBLE | SS_ICON, 131, (37, 92, 18, 20)),
                    (1012, BUTTON, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, "", (75, 33, 141, 14)),
                    (1013, BUTTON, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, "", (74, 64, 158, 14)),
                    (1014, BUTTON, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, "Tessa Le voyage des saisons",
                     (74, 95, 159, 14)),
                ]),
    133: dialog(False, WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_MODALFRAME | DS_ABSALIGN, 0, (0, 0, 138, 46), [
        (1013, STATIC, WS_VISIBLE | SS_LEFTNOWORDWRAP, "", (39, 15, 91, 13)),
        (1014, STATIC, WS_VISIBLE | SS_ICON, 1, (10, 13, 18, 20)),
    ]),
    129: dialog(False, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, (0, 0, 260, 187), [
        (2, BUTTON, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, "Quit", (203, 166, 50, 14)),
        (1015, BUTTON, WS_TABSTOP | BS_OWNERDRAW, "Button1", (27, 35, 27, 26)),
        (1016, BUTTON, WS_TABSTOP | BS_OWNERDRAW, "Button2", (27, 65, 27, 26)),
        (1017, BUTTON, WS_TABSTOP | BS_OWNERDRAW, "Button3", (27, 95, 27, 26)),
        (1018, STATIC, WS_GROUP | SS_LEFT, "", (65, 41, 134, 16)),
        (1019, STATIC, WS_GROUP | SS_LEFT, "", (65, 71, 134, 16)),
        (1020, STATIC, WS_VISIBLE | WS_GROUP | SS_LEFT, "", (65, 101, 134, 12)),
        (1021, STATIC, WS_VISIBLE | WS_GROUP | SS_LEFT, "Static\n\nStatic", (20, 7, 233, 32)),
        (1022, BUTTON, WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, "Demo", (27, 125, 27, 26)),
        (1023, STATIC, WS_VISIBLE | WS_GROUP | SS_LEFT, "Demo", (65, 132, 134, 16)),
    ]),
}

# The controls of a dialog that its form places over one another, and why that does no harm.
OVERLAPS = {
    129: {
        # The message's last four units reach over title 1's button; the button starts hidden,
        # and the panel moves every button and label below the message before it shows itself.
        frozenset((1015, 1021)),
    },
}

# The program's icon and each title's: (width, bits per pixel) of each image, in order.
IDI_PROGRAM = 1
ICON_IMAGES = {
    "program": [(32, 4), (16, 4)],
    "Pimlo": [(32, 4), (16, 4), (32, 1)],
    "Zig2": [(32, 4), (32, 1), (16, 4)],
    "Nessa": [(16, 4), (32, 4)],
}


class Resources(unittest.TestCase):
    exe = None

    @classmethod
    def setUpClass(cls):
        cls.program = Program(cls.exe)

    def resource(self, rtype, rid):
        return self.program.resource(rtype, rid)

    def test_string_table_holds_exactly_the_programs_texts_as_windows_1252(self):
        strings = self.program.strings()
        program = {k: v for k, v in strings.items() if k < 0xE000}
        self.assertEqual(sorted(STRINGS), sorted(program))
        for sid, text in STRINGS.items():
            self.assertEqual(text.encode("cp1252"), program[sid].encode("cp1252"), sid)
        self.assertNotIn(57344, strings)
        self.assertEqual("A required resource was unavailable.", strings.get(61474))

    def test_every_dialog_keeps_its_controls_inside_it_and_apart(self):
        for did, data in self.program.entries(RT_DIALOG):
            with self.subTest(dialog=did):
                faults = layout_faults(parse_dialog(data), OVERLAPS.get(did, ()))
                if faults:
                    self.fail("\n".join(faults))

    def test_each_dialog_keeps_its_form(self):
        for did, form in FORMS.items():
            with self.subTest(dialog=did):
                faults = form_faults(form, parse_dialog(self.resource(RT_DIALOG, did)))
                if faults:
                    self.fail("\n".join(faults))

    def test_every_entry_has_its_parts_in_the_dialogs(self):
        selection = {c.id: c for c in parse_dialog(self.resource(RT_DIALOG, 102)).controls}
        icons = {c.text: c for c in parse_dialog(self.resource(RT_DIALOG, 102)).controls if (c.style & 0xF) == SS_ICON}
        panel = {c.id: c for c in parse_dialog(self.resource(RT_DIALOG, 129)).controls}
        for e in ENTRIES:
            with self.subTest(entry=e.folder):
                if e.is_title:
                    checkbox = selection.get(e.ids["checkbox"])
                    self.assertTrue(checkbox, "no checkbox")
                    self.assertEqual((BUTTON, BS_AUTOCHECKBOX), (checkbox.cls, checkbox.style & 0xF))
                    self.assertIn(e.ids["icon"], icons, "no icon beside the checkbox")
                button, label = panel.get(e.ids["button"]), panel.get(e.ids["label"])
                self.assertTrue(button, "no launch button")
                self.assertEqual((BUTTON, BS_OWNERDRAW), (button.cls, button.style & 0xF))
                self.assertTrue(label, "no label")
                self.assertEqual(STATIC, label.cls)

    def test_icons_are_the_programs_and_each_titles_with_the_listed_images_in_order(self):
        icons = {"program": IDI_PROGRAM, **{e.folder: e.ids["icon"] for e in ENTRIES if e.is_title}}
        self.assertEqual(sorted(icons.values()), self.program.ids(RT_GROUP_ICON), "one icon each, no other")
        for owner, iid in icons.items():
            with self.subTest(icon=owner):
                self.assertIn(owner, ICON_IMAGES, "no images written out above for its icon")
                data = self.resource(RT_GROUP_ICON, iid)
                _, _, count = struct.unpack_from("<HHH", data)
                got = []
                for i in range(count):
                    w, h, colours, _, planes, bpp, _, _ = struct.unpack_from("<BBBBHHIH", data, 6 + 14 * i)
                    got.append((w, bpp))
                    self.assertEqual(w, h)
                    self.assertEqual(1 << bpp if bpp < 8 else 0, colours)
                self.assertEqual(ICON_IMAGES[owner], got)

    def test_each_entrys_button_images_are_39_by_38_in_16_colours_and_pressed_differs(self):
        wanted = sorted(e.ids[part] for e in ENTRIES for part in ("image", "pressed"))
        self.assertEqual(wanted, self.program.ids(RT_BITMAP), "two images for each entry, no other")
        for e in ENTRIES:
            with self.subTest(entry=e.folder):
                normal, pressed = self.resource(RT_BITMAP, e.ids["image"]), self.resource(RT_BITMAP, e.ids["pressed"])
                for data in (normal, pressed):
                    _, w, h, _, bpp = struct.unpack_from("<IiiHH", data)
                    self.assertEqual((39, 38, 4), (w, h, bpp))
                self.assertNotEqual(normal, pressed)

    def test_manifest_asks_for_elevation_and_utf8_and_names_the_supported_windows(self):
        manifest = self.resource(24, 1).decode("utf-8")
        self.assertIn('requestedExecutionLevel level="requireAdministrator" uiAccess="false"', manifest)
        for os_id in ("e2011457-1546-43c5-a5fe-008deee3d3f0", "35138b9a-5d96-4fbd-8e2d-a2440225f93a",
                      "4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38", "1f676c76-80e1-4239-95bb-83d0f6d0da78",
                      "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"):
            self.assertIn(os_id, manifest)
        # Names and texts exact whatever the system's code page, where the system honours it.
        self.assertEqual(["UTF-8"], active_code_pages(manifest))

    def test_version_block(self):
        self.assertEqual((0x00010000, 0x00000001, 0x00010000, 0x00000001), self.program.fixed_version())
        self.assertEqual([(b"040904B0", {
            b"FileDescription": b"SETUP MFC Application",
            b"InternalName": b"SETUP",
            b"OriginalFilename": b"SETUP.EXE",
            b"ProductName": b"SETUP Application",
        })], self.program.version_strings())


if __name__ == "__main__":
    Resources.exe = sys.argv.pop(1)
    unittest.main(verbosity=2)
