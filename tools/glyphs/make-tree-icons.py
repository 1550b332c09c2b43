#!/usr/bin/env python3
"""Draws the order-template tree's icons into langpacks/pictures/.

Icon 5 the tree's root (a closed binder), 6 a title without a text (a
folder), 7 a title with a text (a sheet with lines) and 8 the same while it
is selected (the sheet with a marker). Each is a 16 x 16 picture drawn
below as text, as in make-glyphs.py. Run it again after changing a
drawing:  tools/glyphs/make-tree-icons.py
"""
import importlib.util
import os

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


def main():
    # The drawing and writing of make-glyphs.py, loaded by its path (its
    # name is no module name).
    found = importlib.util.spec_from_file_location(
        'make_glyphs', os.path.join(os.path.dirname(os.path.abspath(__file__)), 'make-glyphs.py'))
    glyphs = importlib.util.module_from_spec(found)
    found.loader.exec_module(glyphs)
    glyphs.write_pictures(ICONS, 'treeicon', COLOURS)


if __name__ == '__main__':
    main()
