#!/usr/bin/env python3
"""Sums what each input of the link contributes to SETUP.EXE's sections, from the linker map."""
import collections
import re
import sys

SECTIONS = (".text", ".rdata", ".data", ".eh_frame", ".rsrc", ".bss")
sizes = collections.Counter()
pending = None
kept = False
for line in open(sys.argv[1], errors="replace"):
    # Before this line the map lists the sections that were thrown away.
    if line.startswith("Linker script and memory map"):
        kept = True
    if not kept:
        continue
    if pending:
        m = re.match(r"^\s+0x[0-9a-f]+\s+0x([0-9a-f]+)\s+(\S+)", line)
        if m:
            sizes[(pending, m.group(2))] += int(m.group(1), 16)
        pending = None
        continue
    m = re.match(r"^ (\.\w+)\S*\s+0x[0-9a-f]+\s+0x([0-9a-f]+)\s+(\S+)", line)
    if m:
        sizes[(m.group(1), m.group(3))] += int(m.group(2), 16)
        continue
    m = re.match(r"^ (\.\w+)\S*\s*$", line)
    if m:
        pending = m.group(1)

by_input = collections.Counter()
for (section, path), size in sizes.items():
    if section.startswith(SECTIONS) and not section.startswith(".debug"):
        name = re.sub(r"\(.*\)$", "", path).rsplit("/", 1)[-1]
        # Code optimised across files comes out of the link-time passes under a temporary name.
        ours = name.endswith((".obj", ".ltrans.o")) or name.startswith(("libsetup_core", "libplatform"))
        by_input["our code" if ours else name] += size
total = sum(by_input.values())
for name, size in by_input.most_common(12):
    print(f"  {name:28s} {size / 1024:7.1f} KiB")
print(f"  {'(all inputs)':28s} {total / 1024:7.1f} KiB")
