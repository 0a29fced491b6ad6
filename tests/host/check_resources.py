#!/usr/bin/env python3
"""Reads the built SETUP.EXE with an independent PE reader and compares its resources with
the values written out below: strings as Windows-1252 bytes, dialog templates control by
control, icon and bitmap formats, and the version block."""
import struct
import sys
import unittest

import pefile

EXE = sys.argv.pop(1)

RT_BITMAP, RT_DIALOG, RT_STRING, RT_GROUP_ICON, RT_VERSION = 2, 5, 6, 14, 16

WS_POPUP, WS_VISIBLE, WS_CAPTION, WS_SYSMENU = 0x80000000, 0x10000000, 0x00C00000, 0x00080000
WS_CHILD, WS_TABSTOP, WS_GROUP = 0x40000000, 0x00010000, 0x00020000
DS_ABSALIGN, DS_SETFONT, DS_MODALFRAME = 0x01, 0x40, 0x80
WS_EX_APPWINDOW = 0x00040000
BS_PUSHBUTTON, BS_DEFPUSHBUTTON, BS_AUTOCHECKBOX, BS_OWNERDRAW = 0, 1, 3, 11
SS_LEFT, SS_ICON, SS_LEFTNOWORDWRAP = 0, 3, 0xC
BUTTON, STATIC = 0x80, 0x82

STRINGS = {
    101: "Impossible de créer un répertoire dans le menu Démarrer.",
    102: "Chemin invalide !",
    103: "Pimlo, L'Atelier des sciences",
    104: "Les Zigotos numéro 2",
    105: "Tessa, Le Voyage des saisons",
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
    120: "Une installation ou une suppression est déjà en cours. Recommencez lorsqu'elle sera terminée.",
}

CAPTION = "Tolvane Software"
# id: (extended, style, exstyle, caption, font, (x, y, cx, cy), controls)
# control: (id, class, style without WS_CHILD, text or icon ordinal, (x, y, cx, cy))
DIALOGS = {
    102: (True, WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
          WS_EX_APPWINDOW, CAPTION, (10, "MS Sans Serif"), (0, 0, 245, 183), [
              (1, BUTTON, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, "OK", (52, 143, 50, 14)),
              (2, BUTTON, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, "Annuler", (143, 143, 50, 14)),
              (0xFFFF, STATIC, WS_VISIBLE | SS_ICON, 143, (37, 30, 18, 20)),
              (0xFFFF, STATIC, WS_VISIBLE | SS_ICON, 133, (37, 61, 18, 20)),
              (0xFFFF, STATIC, WS_VISIBLE | SS_ICON, 131, (37, 92, 18, 20)),
              (1012, BUTTON, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, "", (75, 33, 141, 14)),
              (1013, BUTTON, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, "", (74, 64, 158, 14)),
              (1014, BUTTON, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, "Tessa Le voyage des saisons",
               (74, 95, 159, 14)),
          ]),
    133: (False, WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_MODALFRAME | DS_ABSALIGN | DS_SETFONT, 0,
          CAPTION, (10, "MS Sans Serif"), (0, 0, 138, 46), [
              (1013, STATIC, WS_VISIBLE | SS_LEFTNOWORDWRAP, "", (39, 15, 91, 13)),
              (1014, STATIC, WS_VISIBLE | SS_ICON, 1, (10, 13, 18, 20)),
          ]),
    129: (False, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, CAPTION,
          (10, "MS Sans Serif"), (0, 0, 260, 187), [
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

# Icon group: (width, bits per pixel) of each image, in order.
ICONS = {
    1: [(32, 4), (16, 4)],
    131: [(16, 4), (32, 4)],
    133: [(32, 4), (32, 1), (16, 4)],
    143: [(32, 4), (16, 4), (32, 1)],
}
BITMAPS = [1000, 1001, 2000, 2001, 3000, 3001, 3002, 3003]


class Reader:
    def __init__(self, data):
        self.data, self.pos = data, 0

    def take(self, fmt):
        values = struct.unpack_from("<" + fmt, self.data, self.pos)
        self.pos += struct.calcsize("<" + fmt)
        return values if len(values) > 1 else values[0]

    def align(self, n=4):
        self.pos = (self.pos + n - 1) // n * n

    def sz_or_ord(self):
        first = self.take("H")
        if first == 0xFFFF:
            return self.take("H")
        chars = []
        while first:
            chars.append(chr(first))
            first = self.take("H")
        return "".join(chars)


def parse_dialog(data):
    r = Reader(data)
    extended = struct.unpack_from("<HH", data)[:2] == (1, 0xFFFF)
    if extended:
        _, _, _, exstyle, style, count, x, y, cx, cy = r.take("HHIIIHhhhh")
    else:
        style, exstyle, count, x, y, cx, cy = r.take("IIHhhhh")
    menu, cls, caption = r.sz_or_ord(), r.sz_or_ord(), r.sz_or_ord()
    size = r.take("H")
    if extended:
        r.take("HBB")
    face = r.sz_or_ord()
    controls = []
    for _ in range(count):
        r.align()
        if extended:
            _, cexstyle, cstyle, ix, iy, icx, icy, cid = r.take("IIIhhhhI")
        else:
            cstyle, cexstyle, ix, iy, icx, icy, cid = r.take("IIhhhhH")
        ccls, text = r.sz_or_ord(), r.sz_or_ord()
        extra = r.take("H")
        r.pos += extra
        # A class may be stored by name or by its predefined ordinal; both mean the same.
        ccls = {"BUTTON": BUTTON, "STATIC": STATIC}.get(str(ccls).upper(), ccls)
        controls.append((cid & 0xFFFF, ccls, cstyle, text, (ix, iy, icx, icy)))
    return extended, style, exstyle, caption, (size, face), (x, y, cx, cy), controls, menu, cls


class Resources(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.pe = pefile.PE(EXE)
        cls.pe.parse_data_directories(directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]])

    def entries(self, rtype):
        for t in self.pe.DIRECTORY_ENTRY_RESOURCE.entries:
            if t.id == rtype:
                for name in t.directory.entries:
                    for lang in name.directory.entries:
                        d = lang.data.struct
                        yield name.id, self.pe.get_data(d.OffsetToData, d.Size)

    def resource(self, rtype, rid):
        found = [data for i, data in self.entries(rtype) if i == rid]
        self.assertEqual(1, len(found), f"type {rtype} id {rid}")
        return found[0]

    def test_string_table_holds_exactly_the_programs_texts_as_windows_1252(self):
        strings = {}
        for block, data in self.entries(RT_STRING):
            r = Reader(data)
            for i in range(16):
                n = r.take("H")
                text = data[r.pos:r.pos + 2 * n].decode("utf-16-le")
                r.pos += 2 * n
                if n:
                    strings[(block - 1) * 16 + i] = text
        program = {k: v for k, v in strings.items() if k < 0xE000}
        self.assertEqual(sorted(STRINGS), sorted(program))
        for sid, text in STRINGS.items():
            self.assertEqual(text.encode("cp1252"), program[sid].encode("cp1252"), sid)
        self.assertNotIn(57344, strings)
        self.assertEqual("A required resource was unavailable.", strings.get(61474))

    def test_dialog_templates(self):
        for did, (extended, style, exstyle, caption, font, rect, controls) in DIALOGS.items():
            with self.subTest(dialog=did):
                got = parse_dialog(self.resource(RT_DIALOG, did))
                self.assertEqual(extended, got[0])
                self.assertEqual(hex(style), hex(got[1]))
                self.assertEqual(hex(exstyle), hex(got[2]))
                self.assertEqual(caption, got[3])
                self.assertEqual(font, got[4])
                self.assertEqual(rect, got[5])
                self.assertEqual(("", ""), (got[7], got[8]), "no menu, standard class")
                self.assertEqual(len(controls), len(got[6]))
                for want, have in zip(controls, got[6]):
                    cid, ccls, cstyle, text, crect = want
                    self.assertEqual((cid, ccls, hex(cstyle | WS_CHILD), text, crect),
                                     (have[0], have[1], hex(have[2]), have[3], have[4]))

    def test_icons_have_the_listed_images_in_order(self):
        for iid, images in ICONS.items():
            with self.subTest(icon=iid):
                data = self.resource(RT_GROUP_ICON, iid)
                _, _, count = struct.unpack_from("<HHH", data)
                got = []
                for i in range(count):
                    w, h, colours, _, planes, bpp, _, _ = struct.unpack_from("<BBBBHHIH", data, 6 + 14 * i)
                    got.append((w, bpp))
                    self.assertEqual(w, h)
                    self.assertEqual(1 << bpp if bpp < 8 else 0, colours)
                self.assertEqual(images, got)

    def test_button_images_are_39_by_38_in_16_colours_and_pressed_differs(self):
        bitmaps = {bid: self.resource(RT_BITMAP, bid) for bid in BITMAPS}
        for bid, data in bitmaps.items():
            _, w, h, _, bpp = struct.unpack_from("<IiiHH", data)
            self.assertEqual((39, 38, 4), (w, h, bpp), bid)
        for pressed in (1000, 2000, 3000, 3002):
            self.assertNotEqual(bitmaps[pressed], bitmaps[pressed + 1])

    def test_manifest_asks_for_elevation_and_names_the_supported_windows(self):
        manifest = self.resource(24, 1).decode("utf-8")
        self.assertIn('requestedExecutionLevel level="requireAdministrator" uiAccess="false"', manifest)
        for os_id in ("e2011457-1546-43c5-a5fe-008deee3d3f0", "35138b9a-5d96-4fbd-8e2d-a2440225f93a",
                      "4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38", "1f676c76-80e1-4239-95bb-83d0f6d0da78",
                      "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"):
            self.assertIn(os_id, manifest)

    def test_version_block(self):
        pe = pefile.PE(EXE)
        fixed = pe.VS_FIXEDFILEINFO[0]
        self.assertEqual((0x00010000, 0x00000001), (fixed.FileVersionMS, fixed.FileVersionLS))
        self.assertEqual((0x00010000, 0x00000001), (fixed.ProductVersionMS, fixed.ProductVersionLS))
        tables = [t for info in pe.FileInfo[0] if info.Key == b"StringFileInfo" for t in info.StringTable]
        self.assertEqual([b"040904B0"], [t.LangID.upper() for t in tables])
        self.assertEqual({
            b"FileDescription": b"SETUP MFC Application",
            b"InternalName": b"SETUP",
            b"OriginalFilename": b"SETUP.EXE",
            b"ProductName": b"SETUP Application",
        }, dict(tables[0].entries))


if __name__ == "__main__":
    unittest.main(verbosity=2)
