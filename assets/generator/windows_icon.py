#!/usr/bin/env python3
"""Assembles the Windows program's icon from the committed pictures: the
window's own 64 x 64 image in 256 colours (the only image of kestavo.ico),
and beside it the sizes Explorer and the taskbar ask for (16, 24, 32, 48 and
256 pixels) as PNG images, which Windows reads inside an icon since Vista.

usage: windows_icon.py ASSETS_DIR OUTPUT"""
import struct
import sys
from pathlib import Path

PNG_SIZES = (16, 24, 32, 48, 256)


def icon_entries(path):
    """The (width, height, colours, planes, bits, data) of each image of an .ico."""
    data = path.read_bytes()
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if reserved != 0 or kind != 1:
        raise SystemExit(f"{path} is no icon")
    entries = []
    for i in range(count):
        w, h, colours, _, planes, bits, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        entries.append((w, h, colours, planes, bits, data[offset:offset + size]))
    return entries


def main():
    assets, output = Path(sys.argv[1]), Path(sys.argv[2])
    entries = icon_entries(assets / "kestavo.ico")
    for size in PNG_SIZES:
        png = (assets / f"icon-{size}.png").read_bytes()
        entries.append((size % 256, size % 256, 0, 1, 32, png))
    entries.sort(key=lambda e: e[0] or 256)
    header = struct.pack("<HHH", 0, 1, len(entries))
    offset = len(header) + 16 * len(entries)
    directory, images = b"", b""
    for w, h, colours, planes, bits, image in entries:
        directory += struct.pack("<BBBBHHII", w, h, colours, 0, planes, bits, len(image), offset)
        images += image
        offset += len(image)
    temporary = output.with_suffix(".part")
    temporary.write_bytes(header + directory + images)
    temporary.replace(output)


if __name__ == "__main__":
    main()
