#!/usr/bin/python3
"""The packaged zem.exe as an independent PE parser (pefile) reads it: version fields, the
manifest's version, the 256 px icon, subsystem version, header flags, section alignment in the
file, relocations and checksum. Prints one line per failed check
and exits 1 when there is any.

Usage: inspect_pe.py ZEM_EXE VERSION COMPANY COPYRIGHT"""
import struct
import sys

import pefile

DYNAMIC_BASE = 0x0040
NX_COMPAT = 0x0100
NO_SEH = 0x0400
TERMINAL_SERVER_AWARE = 0x8000
RT_ICON, RT_GROUP_ICON, RT_MANIFEST = 3, 14, 24


def version_strings(pe):
    """Each StringFileInfo block: its language key and its values."""
    blocks = {}
    for info in getattr(pe, "FileInfo", []):
        for entry in info:
            for table in getattr(entry, "StringTable", []):
                blocks[table.LangID.decode()] = {
                    k.decode(): v.decode() for k, v in table.entries.items()}
    return blocks


def resources(pe, kind):
    """(id, bytes) of every resource of one type."""
    found = []
    for type_entry in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if type_entry.id != kind:
            continue
        for name_entry in type_entry.directory.entries:
            for lang_entry in name_entry.directory.entries:
                data = lang_entry.data.struct
                found.append((name_entry.id,
                              pe.get_data(data.OffsetToData, data.Size)))
    return found


def icon_sizes(pe):
    """{size in px: image bytes} of the first icon group."""
    icons = dict(resources(pe, RT_ICON))
    group = resources(pe, RT_GROUP_ICON)[0][1]
    count = struct.unpack_from("<H", group, 4)[0]
    sizes = {}
    for i in range(count):
        width, _, _, _, _, _, _, icon_id = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
        sizes[width or 256] = icons[icon_id]
    return sizes


def main():
    path, version, company, copyright_ = sys.argv[1:5]
    pe = pefile.PE(path)
    failures = []

    def check(ok, what):
        if not ok:
            failures.append(what)

    expected = {"CompanyName": company, "LegalCopyright": copyright_,
                "FileVersion": version + ".0", "ProductVersion": version + ".0",
                "OriginalFilename": "zem.exe"}
    blocks = version_strings(pe)
    check(set(blocks) == {"040904b0", "041104b0"}, f"version blocks {sorted(blocks)}")
    for lang, values in blocks.items():
        for key, value in expected.items():
            check(values.get(key) == value, f"{lang} {key}: {values.get(key)!r}, not {value!r}")
    fixed = pe.VS_FIXEDFILEINFO[0]
    parts = [int(p) for p in version.split(".")] + [0]
    check((fixed.FileVersionMS, fixed.FileVersionLS) ==
          ((parts[0] << 16) | parts[1], (parts[2] << 16) | parts[3]),
          "fixed file version differs from " + version)

    manifests = resources(pe, RT_MANIFEST)
    check(len(manifests) == 1 and
          f'name="ZEM.zem" version="{version}.0"'.encode() in manifests[0][1],
          "the manifest does not name version " + version)

    sizes = icon_sizes(pe)
    check(256 in sizes and sizes[256].startswith(b"\x89PNG\r\n\x1a\n"),
          f"no PNG image of 256 px among the icon sizes {sorted(sizes)}")
    check(all(not image.startswith(b"\x89PNG") for size, image in sizes.items() if size < 256),
          "a small icon image is PNG")

    header = pe.OPTIONAL_HEADER
    check((header.MajorSubsystemVersion, header.MinorSubsystemVersion) == (6, 0),
          f"subsystem version {header.MajorSubsystemVersion}.{header.MinorSubsystemVersion}")
    for flag, name in ((DYNAMIC_BASE, "DYNAMIC_BASE"), (NX_COMPAT, "NX_COMPAT"),
                       (TERMINAL_SERVER_AWARE, "TERMINAL_SERVER_AWARE"), (NO_SEH, "NO_SEH")):
        check(header.DllCharacteristics & flag, name + " not set")
    # Wine maps an image's sections from the file only when they lie on page boundaries there;
    # otherwise it reads all of them into memory, whether the program touches them or not.
    check(header.FileAlignment == header.SectionAlignment == 0x1000,
          f"file alignment {header.FileAlignment:#x}, section alignment "
          f"{header.SectionAlignment:#x}: not both one page")
    check(any(s.Name.rstrip(b"\0") == b".reloc" for s in pe.sections),
          "no relocations: the image cannot be moved")
    check(header.CheckSum == pe.generate_checksum(),
          f"header checksum {header.CheckSum:#x}, the file's is {pe.generate_checksum():#x}")

    for failure in failures:
        print("inspect_pe:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
