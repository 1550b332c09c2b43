#!/usr/bin/env python3
"""Draws the cargo fronts' animations and the check pictures of the
shunting task's trees into langpacks/pictures/.

An animation is one picture whose frames stand side by side, each as wide
as the picture is high (24 x 24 pixels). Each of the ten animations shows a
wagon of its type being filled (loading) or emptied (unloading) over 150
frames, so that any frame the fronts window asks for exists; the done
pictures are still frames of them. Run it again after a change:
tools/glyphs/make-animations.py
"""
import os
import struct
import zlib

SIDE = 24
FRAMES = 150

# id: (body colour, load colour, filling)
ANIMATIONS = {
    191: ((90, 60, 40), (200, 160, 90), True),    # type 7 loading
    192: ((90, 60, 40), (200, 160, 90), False),   # type 7 unloading
    193: ((60, 60, 120), (120, 120, 200), False),  # type 9 unloading
    194: ((60, 60, 120), (120, 120, 200), True),   # type 9 loading
    195: ((40, 90, 40), (100, 180, 100), False),   # type 6 unloading
    196: ((40, 90, 40), (100, 180, 100), True),    # type 6 loading
    197: ((110, 110, 110), (30, 30, 30), False),   # type 4 unloading
    198: ((110, 110, 110), (30, 30, 30), True),    # type 4 loading
    199: ((130, 50, 30), (220, 200, 120), True),   # type 2 and others loading
    200: ((130, 50, 30), (220, 200, 120), False),  # type 2 and others unloading
}


def frame(body, load, level):
    # A wagon's side with wheels; `level` 0..1 of its height is cargo.
    rows = []
    top, bottom = 5, 17
    fill_top = bottom - int(round((bottom - top) * level))
    for y in range(SIDE):
        row = []
        for x in range(SIDE):
            colour = (0, 0, 0, 0)
            if 2 <= x <= 21 and top <= y <= bottom:
                border = x in (2, 21) or y in (top, bottom)
                if border:
                    colour = body + (255,)
                elif y >= fill_top:
                    colour = load + (255,)
            if y in (19, 20, 21) and (5 <= x <= 8 or 15 <= x <= 18):
                colour = (20, 20, 20, 255)
            row.append(colour)
        rows.append(row)
    return rows


def strip(body, load, filling):
    frames = []
    for f in range(FRAMES):
        level = f / (FRAMES - 1)
        frames.append(frame(body, load, level if filling else 1 - level))
    return [sum((fr[y] for fr in frames), []) for y in range(SIDE)]


def png(rows):
    height, width = len(rows), len(rows[0])
    raw = b''.join(b'\0' + b''.join(struct.pack('4B', *c) for c in row) for row in rows)

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def state_picture(state):
    # The check pictures of the shunting task's trees, 17 x 17: 0 checked,
    # 1 partly checked, 2 unchecked, 3 disabled.
    frame = (128, 128, 128, 255) if state == 3 else (0, 0, 0, 255)
    inside = (212, 208, 200, 255) if state == 3 else (255, 255, 255, 255)
    rows = []
    for y in range(17):
        row = []
        for x in range(17):
            colour = (0, 0, 0, 0)
            if 2 <= x <= 14 and 2 <= y <= 14:
                colour = frame if x in (2, 14) or y in (2, 14) else inside
                if state == 1 and 5 <= x <= 11 and 5 <= y <= 11:
                    colour = (128, 128, 128, 255)
                if state == 0 and (y == x + 1 and 5 <= x <= 7 or y == 15 - x and 7 <= x <= 11 or
                                   y == x + 2 and 5 <= x <= 7 or y == 16 - x and 7 <= x <= 11):
                    colour = (0, 0, 0, 255)
            row.append(colour)
        rows.append(row)
    return rows


# Picture id of each state of the task trees.
STATE_PICTURES = {0: 683, 1: 685, 2: 684, 3: 686}


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'langpacks', 'pictures')
    for state, pid in STATE_PICTURES.items():
        with open(os.path.join(out, f'taskstate{pid}.png'), 'wb') as f:
            f.write(png(state_picture(state)))
    for aid, (body, load, filling) in ANIMATIONS.items():
        with open(os.path.join(out, f'animation{aid}.png'), 'wb') as f:
            f.write(png(strip(body, load, filling)))


if __name__ == '__main__':
    main()
