#!/usr/bin/env python3
"""The rules the resource checks judge dialog templates by (dialog_rules), tried on the setup's
templates as check_resources.py wants them, each changed as a maintainer might: every fault is
found and told by the controls it concerns, and the controls a fourth title adds pass where they
fit."""
import unittest

from check_resources import (BS_AUTOCHECKBOX, BS_OWNERDRAW, FORMS, OVERLAPS, SS_ICON, WS_CHILD, WS_SYSMENU,
                             WS_TABSTOP, WS_VISIBLE)
from dialog_rules import UNNAMED, form_faults, layout_faults
from pe_resources import BUTTON, STATIC, Control

SELECTION, NOTICE, PANEL = 102, 133, 129
THIRD = "control 1014 at (74, 95, 159, 14)"


def checkbox(rect, cid=1024):
    return Control(cid, BUTTON, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, "", rect)


def icon(picture, rect):
    return Control(UNNAMED, STATIC, WS_CHILD | WS_VISIBLE | SS_ICON, picture, rect)


def static(cid, rect):
    return Control(cid, STATIC, WS_CHILD | WS_VISIBLE, "", rect)


def added(*controls):
    return lambda t: t._replace(controls=t.controls + list(controls))


def changed(cid, **fields):
    return lambda t: t._replace(controls=[c._replace(**fields) if c.id == cid else c for c in t.controls])


def without(key):
    return lambda t: t._replace(controls=[c for c in t.controls if key not in (c.id, c.text)])


def swapped(first, second):
    def change(t):
        controls = list(t.controls)
        i, j = (next(n for n, c in enumerate(controls) if c.id == cid) for cid in (first, second))
        controls[i], controls[j] = controls[j], controls[i]
        return t._replace(controls=controls)
    return change


def dialog(**fields):
    return lambda t: t._replace(**fields)


def unchanged(t):
    return t


# (what, dialog, change, the faults told)
CASES = [
    ("the selection as it stands", SELECTION, unchanged, []),
    ("the wait notice as it stands", NOTICE, unchanged, []),
    ("the panel as it stands, its message over title 1's button", PANEL, unchanged, []),
    ("a fourth title's checkbox and icon below the third's", SELECTION,
     added(icon(150, (37, 123, 18, 20)), checkbox((74, 126, 159, 14))), []),
    ("a fourth title's button and label below the demo's", PANEL,
     added(Control(1024, BUTTON, WS_CHILD | WS_TABSTOP | BS_OWNERDRAW, "", (27, 155, 27, 26)),
           static(1025, (65, 161, 134, 16))), []),
    ("a fourth checkbox sharing only the third's bottom edge", SELECTION,
     added(checkbox((74, 109, 159, 14))), []),
    ("a checkbox sharing only the third's right end", SELECTION, added(checkbox((233, 95, 10, 14))), []),

    ("a fourth checkbox exactly on the third", SELECTION, added(checkbox((74, 95, 159, 14))),
     [f"{THIRD} and control 1024 at (74, 95, 159, 14) overlap"]),
    ("a fourth checkbox one unit into the third's bottom", SELECTION, added(checkbox((74, 108, 159, 14))),
     [f"{THIRD} and control 1024 at (74, 108, 159, 14) overlap"]),
    ("a fourth checkbox one unit into the third's top", SELECTION, added(checkbox((74, 82, 159, 14))),
     [f"{THIRD} and control 1024 at (74, 82, 159, 14) overlap"]),
    ("a fourth checkbox one unit into the third's right end", SELECTION, added(checkbox((232, 95, 10, 14))),
     [f"{THIRD} and control 1024 at (232, 95, 10, 14) overlap"]),
    ("a fourth checkbox one unit into the third's left end", SELECTION, added(checkbox((60, 95, 15, 14))),
     [f"{THIRD} and control 1024 at (60, 95, 15, 14) overlap"]),
    ("a fourth checkbox inside the third", SELECTION, added(checkbox((100, 98, 20, 5))),
     [f"{THIRD} and control 1024 at (100, 98, 20, 5) overlap"]),
    ("a fourth checkbox around the third", SELECTION, added(checkbox((70, 90, 170, 25))),
     [f"{THIRD} and control 1024 at (70, 90, 170, 25) overlap"]),
    ("a fourth title's icon on the third's", SELECTION, added(icon(150, (40, 100, 18, 20))),
     ["the unnamed static showing picture 131 at (37, 92, 18, 20) and "
      "the unnamed static showing picture 150 at (40, 100, 18, 20) overlap"]),

    ("a checkbox past the right edge", SELECTION, added(checkbox((74, 126, 172, 14))),
     ["control 1024 at (74, 126, 172, 14) reaches outside the dialog's 245 x 183"]),
    ("a checkbox past the bottom edge", SELECTION, added(checkbox((74, 170, 159, 14))),
     ["control 1024 at (74, 170, 159, 14) reaches outside the dialog's 245 x 183"]),
    ("a checkbox left of the dialog", SELECTION, added(checkbox((-1, 126, 30, 14))),
     ["control 1024 at (-1, 126, 30, 14) reaches outside the dialog's 245 x 183"]),
    ("a checkbox above the dialog", SELECTION, added(checkbox((74, -2, 100, 14))),
     ["control 1024 at (74, -2, 100, 14) reaches outside the dialog's 245 x 183"]),
    ("a checkbox of no width", SELECTION, added(checkbox((74, 126, 0, 14))),
     ["control 1024 at (74, 126, 0, 14) has no area"]),
    ("the notice's text widened past its edge", NOTICE, changed(1013, rect=(39, 15, 100, 13)),
     ["control 1013 at (39, 15, 100, 13) reaches outside the dialog's 138 x 46",
      "control 1013's rect is (39, 15, 100, 13), not (39, 15, 91, 13)"]),

    ("title 2's button moved onto the message", PANEL, changed(1016, rect=(27, 20, 27, 26)),
     ["control 1015 at (27, 35, 27, 26) and control 1016 at (27, 20, 27, 26) overlap",
      "control 1016 at (27, 20, 27, 26) and control 1021 at (20, 7, 233, 32) overlap",
      "control 1016's rect is (27, 20, 27, 26), not (27, 65, 27, 26)"]),
    ("the panel's allowed pair, overlapping in another dialog", SELECTION,
     added(static(1015, (160, 10, 20, 10)), static(1021, (150, 5, 60, 20))),
     ["control 1015 at (160, 10, 20, 10) and control 1021 at (150, 5, 60, 20) overlap"]),
    ("a second control 1014", SELECTION, added(checkbox((74, 126, 159, 14), cid=1014)),
     ["2 controls are control 1014", "the dialog holds 2 of control 1014, not one"]),
    ("a fourth title showing the third's icon", SELECTION, added(icon(131, (37, 123, 18, 20))),
     ["the dialog holds 2 of the unnamed static showing picture 131, not one"]),

    ("the selection grown", SELECTION, dialog(rect=(0, 0, 245, 200)),
     ["the dialog's rect is (0, 0, 245, 200), not (0, 0, 245, 183)"]),
    ("the selection's caption changed", SELECTION, dialog(caption="Setup"),
     ["the dialog's caption is 'Setup', not 'Tolvane Software'"]),
    ("the panel without its close box", PANEL, lambda t: t._replace(style=t.style & ~WS_SYSMENU),
     ["the dialog's style is 0x80c000c0, not 0x80c800c0"]),
    ("title 2's checkbox one unit lower", SELECTION, changed(1013, rect=(74, 65, 158, 14)),
     ["control 1013's rect is (74, 65, 158, 14), not (74, 64, 158, 14)"]),
    ("title 3's checkbox with another text", SELECTION, changed(1014, text="Tessa"),
     ["control 1014's text is 'Tessa', not 'Tessa Le voyage des saisons'"]),
    ("the message with another text", PANEL, changed(1021, text="Static"),
     ["control 1021's text is 'Static', not 'Static\\n\\nStatic'"]),
    ("title 1's button shown from the start", PANEL,
     changed(1015, style=WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW),
     ["control 1015's style is 0x5001000b, not 0x4001000b"]),
    ("title 1's checkbox gone", SELECTION, without(1012),
     ["the dialog holds 0 of control 1012, not one"]),
    ("title 2's icon gone", SELECTION, without(133),
     ["the dialog holds 0 of the unnamed static showing picture 133, not one"]),
    ("OK after Annuler", SELECTION, swapped(1, 2),
     ["control 2 comes before control 1, not after it"]),
]


class DialogRules(unittest.TestCase):
    def test_each_change_is_told_as_it_is(self):
        for what, did, change, faults in CASES:
            with self.subTest(what):
                template = change(FORMS[did])
                self.assertEqual(faults, layout_faults(template, OVERLAPS.get(did, ())) +
                                 form_faults(FORMS[did], template))


if __name__ == "__main__":
    unittest.main(verbosity=2)
