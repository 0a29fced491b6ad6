"""The catalogue's entries for the checks from the Linux side, read from the catalogue's own
table (install/Catalogue.h, through tools/catalogue.py), so that the checks follow a changed
catalogue. The names themselves are written out once, in tests/setup/CatalogueTest.cpp."""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tools"))
import catalogue  # noqa: E402

ENTRIES = catalogue.load()
# Each title's display name by its folder, in catalogue order.
TITLES = {e.folder: e.display_name for e in ENTRIES if e.is_title}
DEMO = next(e for e in ENTRIES if not e.is_title)
# Every entry's display name by its folder, the demo's last.
NAMES = {**TITLES, DEMO.folder: DEMO.display_name}
