#!/usr/bin/env python3
"""Draws the 포미 mark and writes the icon set next to this script.

    python3 icons/make-icons.py

Only the standard library is used. The mark is drawn twice, on a 32 x 32 grid and on a 16 x 16 grid
for the small sizes; every other size is a whole-number enlargement of one of them, except 24 px,
which is the 16 grid at 1.5 x, nearest neighbour (crisper than any smoothing at that size). Every image fills its square with the opaque
background tile, so the window icon (the 32 px image) has no transparent pixel.

Writes 32x32.png, 128x128.png, 128x128@2x.png, icon.icns and icon.ico (PNG images of 32, 16, 24,
48, 64 and 256 px, in that order).
"""

import pathlib
import struct
import zlib

PALETTE = {
    ".": (0xA8, 0x96, 0xEC),  # background tile
    "f": (0x8C, 0x78, 0xDC),  # tile frame
    "o": (0x93, 0x80, 0xDF),  # shadow on the tile
    "#": (0x3B, 0x2A, 0x4A),  # outline, mouth
    "w": (0xFF, 0xF6, 0xEE),  # body
    "s": (0xF4, 0xD8, 0xD2),  # body in shade
    "l": (0xFF, 0xFF, 0xFF),  # light on the body
    "e": (0x2A, 0x1E, 0x36),  # eye
    "h": (0xFF, 0xFF, 0xFF),  # glint in the eye
    "p": (0xFF, 0x9D, 0xB8),  # blush
    "G": (0x2F, 0x8A, 0x4E),  # sprout, dark
    "g": (0x7A, 0xD6, 0x7E),  # sprout, light
}

MARK_32 = [
    "ffffffffffffffffffffffffffffffff",
    "f..............................f",
    "f.................GGG..........f",
    "f..........GGG...GgggG.........f",
    "f.........GgggG.GggggG.........f",
    "f.........GggggGGGGGG..........f",
    "f..........GGGGGG..............f",
    "f..............GG..............f",
    "f..............GG..............f",
    "f..........##########..........f",
    "f.......###wwwwwwwwww###.......f",
    "f.....##wwwwwwwwwwwwwwww##.....f",
    "f....#wllwwwwwwwwwwwwwwwww#....f",
    "f...#wllwwwwwwwwwwwwwwwwwws#...f",
    "f...#wlwwwwwwwwwwwwwwwwwwws#...f",
    "f..#wwwwwhewwwwwwwwwwhewwwws#..f",
    "f..#wwwwweewwwwwwwwwweewwwws#..f",
    "f..#wwwwweewwwwwwwwwweewwwws#..f",
    "f..#wwwwweewwwwwwwwwweewwwws#..f",
    "f..#wwwwwwwwww#ww#wwwwwwwwws#..f",
    "f..#wwpppwwwwww##wwwwwwpppws#..f",
    "f..#wwwwwwwwwwwwwwwwwwwwwwws#..f",
    "f..#wwwwwwwwwwwwwwwwwwwwwwws#..f",
    "f...#wwwwwwwwwwwwwwwwwwwsss#...f",
    "f...#wwwwwwwwwwwwwwwwwwwsss#...f",
    "f....#ssssssssssssssssssss#....f",
    "f.....##ssssssssssssssss##.....f",
    "f.......###ssssssssss###.......f",
    "f..........##########..........f",
    "f........oooooooooooooo........f",
    "f..........oooooooooo..........f",
    "ffffffffffffffffffffffffffffffff",
]

MARK_16 = [
    "................",
    ".....GG..GGG....",
    "....GggGGgggG...",
    ".....GGGGGGG....",
    ".......GG.......",
    ".....######.....",
    "...##wwwwww##...",
    "..#wllwwwwwws#..",
    ".#wlwwwwwwwwws#.",
    ".#wwewwwwwwews#.",
    ".#wwewwwwwwews#.",
    ".#wpwww##wwwps#.",
    ".#wwwwwwwwwwss#.",
    "..##ssssssss##..",
    "....########....",
    "......oooo......",
]


def pixels_of(mark):
    """The mark as rows of RGBA tuples."""
    size = len(mark)
    for row in mark:
        if len(row) != size:
            raise ValueError(f"row {row!r} is not {size} wide")
    return [[PALETTE[c] + (255,) for c in row] for row in mark]


def enlarged(pixels, factor):
    return [[p for p in row for _ in range(factor)] for row in pixels for _ in range(factor)]


def resampled(pixels, size):
    """Nearest-neighbour resampling to size x size."""
    source = len(pixels)
    return [[pixels[y * source // size][x * source // size] for x in range(size)] for y in range(size)]


def png(pixels):
    """An 8-bit RGBA PNG (colour type 6) of the pixel rows."""
    height = len(pixels)
    width = len(pixels[0])
    raw = bytearray()
    for row in pixels:
        raw.append(0)  # filter: none
        for p in row:
            raw.extend(p)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (
        b"\x89PNG\r\n\x1a\n"
        + chunk(b"IHDR", header)
        + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
        + chunk(b"IEND", b"")
    )


def ico(images):
    """An icon file of PNG images; `images` are (size, png bytes) in the order to store them."""
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = len(directory) + 16 * len(images)
    entries = b""
    data = b""
    for size, image in images:
        side = 0 if size >= 256 else size
        entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(image), offset + len(data))
        data += image
    return directory + entries + data


def icns(images):
    """An Apple icon file; `images` are (type code, png bytes)."""
    body = b"".join(kind + struct.pack(">I", 8 + len(image)) + image for kind, image in images)
    return b"icns" + struct.pack(">I", 8 + len(body)) + body


def render(size, mark_32, mark_16):
    if size == 24:
        return resampled(mark_16, 24)
    if size % 32 == 0:
        return enlarged(mark_32, size // 32)
    if size % 16 == 0:
        return enlarged(mark_16, size // 16)
    raise ValueError(f"no rendering for {size} px")


def main():
    here = pathlib.Path(__file__).resolve().parent
    mark_32 = pixels_of(MARK_32)
    mark_16 = pixels_of(MARK_16)
    images = {
        size: png(render(size, mark_32, mark_16))
        for size in (16, 24, 32, 48, 64, 128, 256, 512, 1024)
    }

    (here / "32x32.png").write_bytes(images[32])
    (here / "128x128.png").write_bytes(images[128])
    (here / "128x128@2x.png").write_bytes(images[256])
    (here / "icon.ico").write_bytes(ico([(s, images[s]) for s in (32, 16, 24, 48, 64, 256)]))
    # 16 and 48 px come from the small drawing, so the @2x types of 16 px reuse the 32 px image.
    icns_types = [
        (b"icp4", 16), (b"icp5", 32), (b"icp6", 64), (b"ic07", 128), (b"ic08", 256),
        (b"ic09", 512), (b"ic10", 1024), (b"ic11", 32), (b"ic12", 64), (b"ic13", 256),
        (b"ic14", 512),
    ]
    (here / "icon.icns").write_bytes(icns([(kind, images[size]) for kind, size in icns_types]))


if __name__ == "__main__":
    main()
