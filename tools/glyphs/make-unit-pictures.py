#!/usr/bin/env python3
"""Draws the coupling dialog's pictures into langpacks/pictures/.

unit-strip28.png: the strip of a unit's element pictures, 16 x 16 each, by
element kind (0 locomotive, 1 loaded car, 2 empty car, 3 loaded marked car,
4 empty marked car, 5 gap, 6 locomotive of a second kind).
cursor2/3/6/7.png: the cursors of the dialog's picks (car mark, couple or
uncouple, report secured, report released).
Run it again after changing a drawing:  tools/glyphs/make-unit-pictures.py
"""
import importlib.machinery
import os
import types

HERE = os.path.dirname(os.path.abspath(__file__))
# The glyph tool's drawing helpers, loaded from its file (its name has a dash).
_loader = importlib.machinery.SourceFileLoader('glyphs', os.path.join(HERE, 'make-glyphs.py'))
glyphs = types.ModuleType(_loader.name)
_loader.exec_module(glyphs)

LOCO = [
    "................", "................", "................", "....######......",
    "....#++++#......", "....#++++#......", "..############..", "..#++++++++++#..",
    "..#++++++++++#..", "..#++++++++++#..", "..############..", "...##......##...",
    "..#oo#....#oo#..", "...##......##...", "................", "................"]
CAR = [
    "................", "................", "................", "................",
    ".##############.", ".#++++++++++++#.", ".#++++++++++++#.", ".#++++++++++++#.",
    ".#++++++++++++#.", ".#++++++++++++#.", ".##############.", "..##........##..",
    ".#oo#......#oo#.", "..##........##..", "................", "................"]
GAP = ["................"] * 7 + ["#..#..#..#..#..#", "#..#..#..#..#..#"] + ["................"] * 7


def fill(rows, colour, top=5, bottom=9):
    out = [list(r) for r in rows]
    for y in range(top, bottom + 1):
        out[y] = [colour if c == '+' else c for c in out[y]]
    return [''.join(r) for r in out]


def mark(rows):
    out = [list(r) for r in rows]
    for x in range(5, 11):
        out[1][x] = 'r'
        out[2][x] = 'r'
    return [''.join(r) for r in out]


LOADED = fill(CAR, 'o')
KINDS = [LOCO, LOADED, CAR, mark(LOADED), mark(CAR), GAP, fill(LOCO, 'b', 7, 9)]


def cursor(sign):
    rows = [list("." * 16) for _ in range(16)]
    # An arrow at the top left, the pick's sign at the bottom right.
    for y in range(9):
        for x in range(y + 1):
            rows[y][x] = '#' if x in (0, y) or y == 8 else '+'
    for y, line in enumerate(sign):
        for x, c in enumerate(line):
            if c != '.':
                rows[9 + y][9 + x] = c
    return [''.join(r) for r in rows]


CURSORS = {
    2: cursor(["rrrrrr.", "r....r.", "r....r.", "rrrrrr.", "......."]),
    3: cursor(["#.....#", ".#...#.", "..###..", ".#...#.", "#.....#"]),
    6: cursor(["......g", ".....g.", "g...g..", ".g.g...", "..g...."]),
    7: cursor(["r.....r", ".r...r.", "..rrr..", ".r...r.", "r.....r"]),
}


def main():
    out = os.path.join(HERE, '..', '..', 'langpacks', 'pictures')
    strip = [''.join(k[y] for k in KINDS) for y in range(16)]
    with open(os.path.join(out, 'unit-strip28.png'), 'wb') as f:
        f.write(glyphs.png(strip))
    for cid, rows in CURSORS.items():
        with open(os.path.join(out, f'cursor{cid}.png'), 'wb') as f:
            f.write(glyphs.png(rows))


if __name__ == '__main__':
    main()
