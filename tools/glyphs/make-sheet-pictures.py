#!/usr/bin/env python3
"""Draws the train graph's property sheet pictures into langpacks/pictures/.

sheet-icon<N>.png: the tab icons of the sheet's pages, 16 x 16 (120 display,
121 calculation, 197 extract, 9 accounting categories, 122 files, 10 common).
check-strip16.png: the check images of the category and span lists, four
images 14 pixels wide on magenta, which the lists see through: 0 and 2
unchecked, 1 and 3 checked; 1 and 2 (a changed state) have a dot beside.
browse<N>.png: the files page's browse button faces, 20 x 16 (1916 normal,
3916 pressed, 5916 focused, 9916 disabled).
Run it again after changing a drawing:  tools/glyphs/make-sheet-pictures.py
"""
import importlib.machinery
import os
import types

HERE = os.path.dirname(os.path.abspath(__file__))
_loader = importlib.machinery.SourceFileLoader('glyphs', os.path.join(HERE, 'make-glyphs.py'))
glyphs = types.ModuleType(_loader.name)
_loader.exec_module(glyphs)
glyphs.COLOURS['m'] = (255, 0, 255, 255)
glyphs.COLOURS['y'] = (255, 224, 96, 255)
glyphs.COLOURS['l'] = (192, 192, 192, 255)

ICONS = {
    # The display: a graph's sloped threads on a sheet.
    120: ["................", ".##############.", ".#++++++++++++#.", ".#r+++++++++b+#.", ".#+r+++++++b++#.",
          ".#++r+++++b+++#.", ".#+++r+++b++++#.", ".#++++r+b+++++#.", ".#+++++rb+++++#.", ".#++++b+r+++++#.",
          ".#+++b+++r++++#.", ".#++b+++++r+++#.", ".#+b+++++++r++#.", ".#++++++++++++#.", ".##############.",
          "................"],
    # The calculation: a small adding board.
    121: ["................", "..############..", "..#++++++++++#..", "..#+########+#..", "..#+#gggggg#+#..",
          "..#+########+#..", "..#++++++++++#..", "..#+##+##+##+#..", "..#+##+##+##+#..", "..#++++++++++#..",
          "..#+##+##+##+#..", "..#+##+##+##+#..", "..#++++++++++#..", "..############..", "................",
          "................"],
    # The extract: a funnel.
    197: ["................", ".##############.", ".#++++++++++++#.", "..#++++++++++#..", "...#++++++++#...",
          "....#++++++#....", ".....#++++#.....", "......#++#......", "......#++#......", "......#++#......",
          "......#++#......", "......#++#......", "......#bb#......", "......####......", "................",
          "................"],
    # The accounting categories: a list with ticks.
    9: ["................", ".##############.", ".#++++++++++++#.", ".#+g+++######+#.", ".#gg++++++++++#.",
        ".#++++++++++++#.", ".#+g+++######+#.", ".#gg++++++++++#.", ".#++++++++++++#.", ".#+++++######+#.",
        ".#++++++++++++#.", ".#+g+++######+#.", ".#gg++++++++++#.", ".#++++++++++++#.", ".##############.",
        "................"],
    # The files: a folder.
    122: ["................", "................", ".#####..........", "#yyyyy#.........", "#yyyyyy#######..",
          "#yyyyyyyyyyyyy#.", "#yyyyyyyyyyyyy#.", "#yyyyyyyyyyyyy#.", "#yyyyyyyyyyyyy#.", "#yyyyyyyyyyyyy#.",
          "#yyyyyyyyyyyyy#.", "#yyyyyyyyyyyyy#.", "###############.", "................", "................",
          "................"],
    # The common settings: a clock.
    10: ["................", ".....######.....", "...##++++++##...", "..#++++#+++++#..", ".#+++++#++++++#.",
         ".#+++++#++++++#.", "#++++++#+++++++#", "#++++++####++++#", "#++++++++++++++#", "#++++++++++++++#",
         ".#++++++++++++#.", ".#++++++++++++#.", "..#++++++++++#..", "...##++++++##...", ".....######.....",
         "................"],
}


def check(on, changed):
    rows = [list("mmmmmmmmmmmmmm") for _ in range(16)]
    for y in range(3, 13):
        for x in range(1, 11):
            rows[y][x] = '#' if y in (3, 12) or x in (1, 10) else '+'
    if on:
        for x, y in ((3, 7), (4, 8), (5, 9), (6, 8), (7, 7), (8, 6), (3, 8), (4, 9), (5, 10), (6, 9), (7, 8), (8, 7)):
            rows[y][x] = '#'
    if changed:
        for y in (6, 7):
            for x in (12, 13):
                rows[y][x] = 'r'
    return rows


def browse(kind):
    rows = [list("llllllllllllllllllll") for _ in range(16)]
    light, dark = ('o', '+') if kind == 'pressed' else ('+', 'o')
    for x in range(20):
        rows[0][x] = light
        rows[15][x] = dark
    for y in range(16):
        rows[y][0] = light
        rows[y][19] = dark
    dot = 'o' if kind == 'disabled' else '#'
    shift = 1 if kind == 'pressed' else 0
    for cx in (5, 9, 13):
        for dy in (0, 1):
            for dx in (0, 1):
                rows[10 + dy + shift][cx + dx + shift] = dot
    if kind == 'focused':
        for x in range(3, 17, 2):
            rows[2][x] = '#'
            rows[13][x] = '#'
        for y in range(3, 13, 2):
            rows[y][2] = '#'
            rows[y][17] = '#'
    return [''.join(r) for r in rows]


def main():
    out = os.path.join(HERE, '..', '..', 'langpacks', 'pictures')
    for iid, rows in ICONS.items():
        assert len(rows) == 16 and all(len(r) == 16 for r in rows), iid
        with open(os.path.join(out, f'sheet-icon{iid}.png'), 'wb') as f:
            f.write(glyphs.png(rows))
    images = [check(False, False), check(True, True), check(False, True), check(True, False)]
    strip = [''.join(''.join(im[y]) for im in images) for y in range(16)]
    with open(os.path.join(out, 'check-strip16.png'), 'wb') as f:
        f.write(glyphs.png(strip))
    for bid, kind in ((1916, 'normal'), (3916, 'pressed'), (5916, 'focused'), (9916, 'disabled')):
        with open(os.path.join(out, f'browse{bid}.png'), 'wb') as f:
            f.write(glyphs.png(browse(kind)))


if __name__ == '__main__':
    main()
