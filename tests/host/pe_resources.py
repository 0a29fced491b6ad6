"""Reading a built program's resources with an independent PE reader (pefile): the entries of a
resource type, one resource, the string table, dialog templates and the version block."""
import struct
import xml.etree.ElementTree as ElementTree
from collections import namedtuple

import pefile

RT_BITMAP, RT_DIALOG, RT_STRING, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 2, 5, 6, 14, 16, 24
BUTTON, STATIC = 0x80, 0x82

# A dialog template: rect is (x, y, cx, cy) in dialog units, font (size, face), menu and cls by
# name or ordinal ("" when none).
Template = namedtuple("Template", "extended style exstyle caption font rect controls menu cls")
# One of its controls: text is a string or, for a picture, the picture's resource ordinal.
Control = namedtuple("Control", "id cls style text rect")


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
    """The Template of a DLGTEMPLATE or DLGTEMPLATEEX resource."""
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
        controls.append(Control(cid & 0xFFFF, ccls, cstyle, text, (ix, iy, icx, icy)))
    return Template(extended, style, exstyle, caption, (size, face), (x, y, cx, cy), controls, menu, cls)


def active_code_pages(manifest):
    """The code pages a manifest asks the ANSI functions to use, as its windowsSettings name them."""
    path = "/".join(("{urn:schemas-microsoft-com:asm.v3}application", "{urn:schemas-microsoft-com:asm.v3}windowsSettings",
                     "{http://schemas.microsoft.com/SMI/2019/WindowsSettings}activeCodePage"))
    return [e.text for e in ElementTree.fromstring(manifest).findall(path)]


class Program:
    """The resources of the program at `path`."""

    def __init__(self, path):
        self.pe = pefile.PE(path)

    def entries(self, rtype):
        """(id, bytes) of every resource of type `rtype`, in every language."""
        if not hasattr(self.pe, "DIRECTORY_ENTRY_RESOURCE"):
            return
        for t in self.pe.DIRECTORY_ENTRY_RESOURCE.entries:
            if t.id == rtype:
                for name in t.directory.entries:
                    for lang in name.directory.entries:
                        d = lang.data.struct
                        yield name.id, self.pe.get_data(d.OffsetToData, d.Size)

    def ids(self, rtype):
        return sorted(i for i, _ in self.entries(rtype))

    def resource(self, rtype, rid):
        """The one resource of type `rtype` with id `rid`; an error when there is none or more."""
        found = [data for i, data in self.entries(rtype) if i == rid]
        if len(found) != 1:
            raise AssertionError(f"{len(found)} resources of type {rtype} with id {rid}")
        return found[0]

    def strings(self):
        """Every string of the string tables by its id."""
        strings = {}
        for block, data in self.entries(RT_STRING):
            r = Reader(data)
            for i in range(16):
                n = r.take("H")
                text = data[r.pos:r.pos + 2 * n].decode("utf-16-le")
                r.pos += 2 * n
                if n:
                    strings[(block - 1) * 16 + i] = text
        return strings

    def fixed_version(self):
        """(file version MS, LS, product version MS, LS) of the version block."""
        fixed = self.pe.VS_FIXEDFILEINFO[0]
        return fixed.FileVersionMS, fixed.FileVersionLS, fixed.ProductVersionMS, fixed.ProductVersionLS

    def version_strings(self):
        """[(language and code page, {name: value})] of the version block's string tables."""
        tables = [t for info in self.pe.FileInfo[0] if info.Key == b"StringFileInfo" for t in info.StringTable]
        return [(t.LangID.upper(), dict(t.entries)) for t in tables]
