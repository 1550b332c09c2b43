#!/usr/bin/env python3
"""Draws the order-template tree's icons into langpacks/pictures/.

Icon 5 the tree's root (a closed binder), 6 a title without a text (a
folder), 7 a title with a text (a sheet with lines) and 8 the same while it
is selected (the sheet with a marker). Each is a 16 x 16 picture drawn
below as text, as in make-glyphs.py. Run it again after changing a
drawing:  tools/glyphs/make-tree-icons.py
"""
import os
import struct
import sys
import zlib

COLOURS = {'#': (0, 0, 0, 255), 'o': (128, 128, 128, 255), '+': (255, 255, 255, 255), '.': (0, 0, 0, 0),
           'y': (224, 192, 64, 255), 'r': (192, 0, 0, 255), 'b': (0, 0, 160, 255)}

SHEET = [
    "................",
    "..#########.....",
    "..#+++++++##....",
    "..#+++++++#+#...",
    "..#+oooo++####..",
    "..#++++++++++#..",
    "..#+oooooooo+#..",
    "..#++++++++++#..",
    "..#+oooooooo+#..",
    "..#++++++++++#..",
    "..#+oooooooo+#..",
    "..#++++++++++#..",
    "..#+oooooo+++#..",
    "..#++++++++++#..",
    "..############..",
    "................",
]

ICONS = {
    5: [
        "................",
        "..###########...",
        ".#bbbbbbbbbbb#..",
        ".#b+++++++++b#..",
        ".#b+bbbbbbb+b#..",
        ".#b+++++++++b#..",
        ".#bbbbbbbbbbb#..",
        ".#bbbbbbbbbbb#..",
        ".#bbbbbbbbbbb#..",
        ".#bbbbbbbbbbb#..",
        ".#bbbbbbbbbbb#..",
        ".#bbbbbbbbbbb#..",
        ".#bbbbbbbbbbb#..",
        ".#bbbbbbbbbbb#..",
        "..###########...",
        "................",
    ],
    6: [
        "................",
        "................",
        "..#####.........",
        ".#yyyyy#........",
        ".#yyyyyy#######.",
        ".#yyyyyyyyyyyy#.",
        ".#yyyyyyyyyyyy#.",
        ".#yyyyyyyyyyyy#.",
        ".#yyyyyyyyyyyy#.",
        ".#yyyyyyyyyyyy#.",
        ".#yyyyyyyyyyyy#.",
        ".#yyyyyyyyyyyy#.",
        ".##############.",
        "................",
        "................",
        "................",
    ],
    7: SHEET,
    8: [row[:12] + ('rr' if 5 <= y <= 10 else row[12:14]) + row[14:] for y, row in enumerate(SHEET)],
}


def png(rows):
    height, width = len(rows), len(rows[0])
    raw = b''.join(b'\0' + b''.join(struct.pack('4B', *COLOURS[c]) for c in row) for row in rows)

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'langpacks', 'pictures')
    for iid, rows in ICONS.items():
        if len(rows) != 16 or any(len(r) != 16 for r in rows):
            sys.exit(f'icon {iid}: not 16 x 16')
        with open(os.path.join(out, f'treeicon{iid}.png'), 'wb') as f:
            f.write(png(rows))


if __name__ == '__main__':
    main()
