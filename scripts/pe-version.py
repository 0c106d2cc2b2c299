#!/usr/bin/env python3
"""Prints the file version of a Windows program's version resource, "A.B.C.D".

Reads the PE file itself, so that no Windows (nor Wine) is needed at package
time: the resource directory of the data directory entry 2, the first
RT_VERSION (16) resource, its VS_FIXEDFILEINFO (signature 0xFEEF04BD, after
the "VS_VERSION_INFO" key). Exit status 1, with a reason on standard error,
for a file that is not a PE file or has no version resource.

    python3 scripts/pe-version.py build-windows/korvane.exe
"""

import struct
import sys

RT_VERSION = 16
FIXED_SIGNATURE = 0xFEEF04BD


class NoVersion(Exception):
    pass


def u16(data, at):
    return struct.unpack_from("<H", data, at)[0]


def u32(data, at):
    return struct.unpack_from("<I", data, at)[0]


def resource_section(data):
    """The resource directory's file offset and the section's RVA-to-file delta."""
    if data[:2] != b"MZ":
        raise NoVersion("not a PE file (no MZ header)")
    pe = u32(data, 0x3C)
    if data[pe : pe + 4] != b"PE\0\0":
        raise NoVersion("not a PE file (no PE signature)")
    sections = u16(data, pe + 6)
    optional_size = u16(data, pe + 20)
    optional = pe + 24
    magic = u16(data, optional)
    # The data directories follow the fixed fields: 96 bytes (PE32), 112 (PE32+).
    directories = optional + {0x10B: 96, 0x20B: 112}.get(magic, -1)
    if directories < optional:
        raise NoVersion("unknown optional header 0x%x" % magic)
    if u32(data, directories - 4) <= 2:
        raise NoVersion("no resource directory")
    rva = u32(data, directories + 2 * 8)
    if rva == 0:
        raise NoVersion("no resources")
    table = optional + optional_size
    for i in range(sections):
        entry = table + 40 * i
        virtual_size, virtual_address, raw_size, raw_offset = struct.unpack_from(
            "<IIII", data, entry + 8
        )
        if virtual_address <= rva < virtual_address + max(virtual_size, raw_size):
            delta = raw_offset - virtual_address
            return rva + delta, delta
    raise NoVersion("the resource directory lies in no section")


def first_entry(data, directory, base, wanted_id=None):
    """The offset (relative to base) of the first entry of a resource directory
    whose id is wanted_id (any entry when None), and whether it is a directory."""
    named = u16(data, directory + 12)
    ids = u16(data, directory + 14)
    for i in range(named + ids):
        entry = directory + 16 + 8 * i
        name, target = struct.unpack_from("<II", data, entry)
        if wanted_id is not None and (name & 0x80000000 or name != wanted_id):
            continue
        return target & 0x7FFFFFFF, bool(target & 0x80000000)
    raise NoVersion("no version resource")


def fixed_version(path):
    with open(path, "rb") as f:
        data = f.read()
    try:
        base, delta = resource_section(data)
        # Type, then name, then language: three levels down to the data entry.
        offset, is_dir = first_entry(data, base, base, RT_VERSION)
        for _ in range(2):
            if not is_dir:
                raise NoVersion("malformed resource directory")
            offset, is_dir = first_entry(data, base + offset, base)
        if is_dir:
            raise NoVersion("malformed resource directory")
        data_rva, size = struct.unpack_from("<II", data, base + offset)
        block = data[data_rva + delta : data_rva + delta + size]
        # VS_VERSIONINFO: length, value length, type, the UTF-16 key with its
        # NUL, padding to 4 bytes, then the VS_FIXEDFILEINFO.
        key = "VS_VERSION_INFO\0".encode("utf-16-le")
        if block[6 : 6 + len(key)] != key:
            raise NoVersion("the version resource has no VS_VERSION_INFO key")
        fixed = (6 + len(key) + 3) & ~3
        if u16(block, 2) < 52 or u32(block, fixed) != FIXED_SIGNATURE:
            raise NoVersion("the version resource has no fixed file information")
    except (struct.error, IndexError):
        raise NoVersion("truncated PE file")
    ms, ls = u32(block, fixed + 8), u32(block, fixed + 12)
    return "%d.%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)


def main(argv):
    if len(argv) != 2:
        print("usage: pe-version.py PROGRAM.exe", file=sys.stderr)
        return 2
    try:
        print(fixed_version(argv[1]))
    except (NoVersion, OSError) as e:
        print("pe-version: %s: %s" % (argv[1], e), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
