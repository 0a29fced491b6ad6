"""What a dialog template must be, judged on a parsed Template (pe_resources.parse_dialog), each
fault told as one line that names the controls:

  layout_faults   every control lies inside the dialog, no two overlap (but the pairs allowed),
                  and no two share an ID
  form_faults     the template keeps a required form: its frame, and each required control with
                  its class, style, text and rectangle, in the required order; other controls may
                  come between them and are judged by the layout alone
"""
from pe_resources import BUTTON, STATIC

# The ID of the controls a program never addresses (-1 in a resource script).
UNNAMED = 0xFFFF
CLASSES = {BUTTON: "button", STATIC: "static"}


def label(control):
    if control.id != UNNAMED:
        return f"control {control.id}"
    shows = f"picture {control.text}" if isinstance(control.text, int) else repr(control.text)
    return f"the unnamed {CLASSES.get(control.cls, control.cls)} showing {shows}"


def overlap(a, b):
    """Whether two (x, y, cx, cy) rectangles share any area; sharing an edge is no overlap."""
    ax, ay, aw, ah = a
    bx, by, bw, bh = b
    return ax < bx + bw and bx < ax + aw and ay < by + bh and by < ay + ah


def layout_faults(template, allowed=()):
    """`allowed`: the pairs of control IDs, as frozensets, that may overlap."""
    faults = []
    _, _, width, height = template.rect
    for c in template.controls:
        x, y, cx, cy = c.rect
        if cx <= 0 or cy <= 0:
            faults.append(f"{label(c)} at {c.rect} has no area")
        elif x < 0 or y < 0 or x + cx > width or y + cy > height:
            faults.append(f"{label(c)} at {c.rect} reaches outside the dialog's {width} x {height}")
    for i, a in enumerate(template.controls):
        for b in template.controls[i + 1:]:
            if overlap(a.rect, b.rect) and frozenset((a.id, b.id)) not in allowed:
                faults.append(f"{label(a)} at {a.rect} and {label(b)} at {b.rect} overlap")
    ids = [c.id for c in template.controls if c.id != UNNAMED]
    for cid in sorted(set(i for i in ids if ids.count(i) > 1)):
        faults.append(f"{ids.count(cid)} controls are control {cid}")
    return faults


def shown(field, value):
    return hex(value) if field in ("style", "exstyle") else repr(value)


def key(control):
    return control.id if control.id != UNNAMED else (UNNAMED, control.cls, control.text)


def form_faults(required, template):
    faults = []
    for field in ("extended", "style", "exstyle", "caption", "font", "rect", "menu", "cls"):
        want, have = getattr(required, field), getattr(template, field)
        if want != have:
            faults.append(f"the dialog's {field} is {shown(field, have)}, not {shown(field, want)}")
    keys = [key(c) for c in template.controls]
    previous, previous_at = None, -1
    for want in required.controls:
        places = [i for i, k in enumerate(keys) if k == key(want)]
        if len(places) != 1:
            faults.append(f"the dialog holds {len(places)} of {label(want)}, not one")
            continue
        have = template.controls[places[0]]
        for field in ("cls", "style", "text", "rect"):
            if getattr(want, field) != getattr(have, field):
                faults.append(f"{label(want)}'s {field} is {shown(field, getattr(have, field))}, "
                              f"not {shown(field, getattr(want, field))}")
        # The order is the tab order, and the first tab stop takes the focus.
        if places[0] < previous_at:
            faults.append(f"{label(want)} comes before {label(previous)}, not after it")
        else:
            previous, previous_at = want, places[0]
    return faults
