#!/usr/bin/env python3
"""Reads a screenshot of the main window taken after a run and checks what a
user would see there: the progress bar full, in its green, and the result
list showing lines rather than a blank box.

Usage: run_shown.py IMAGE  (any format ImageMagick reads)
Prints what it measured; exits 1 when either is missing."""
import subprocess
import sys

BAR = (0x06, 0xB0, 0x25)  # the bar's colour, as the window sets it


def pixels(path):
    size = subprocess.run(["identify", "-format", "%w %h", path + "[0]"], check=True,
                          capture_output=True, text=True).stdout.split()
    w, h = int(size[0]), int(size[1])
    raw = subprocess.run(["convert", path + "[0]", "-depth", "8", "rgb:-"], check=True,
                         capture_output=True).stdout
    return w, h, lambda x, y: tuple(raw[3 * (y * w + x):3 * (y * w + x) + 3])


def main():
    w, h, at = pixels(sys.argv[1])
    bar = [(x, y) for y in range(h) for x in range(w) if at(x, y) == BAR]
    if not bar:
        print("no pixel of the progress bar's green: the bar is empty")
        return 1
    left = min(x for x, _ in bar)
    right = max(x for x, _ in bar)
    bottom = max(y for _, y in bar)
    # A full bar fills its row of the box from one end to the other.
    row = [x for x, y in bar if y == (min(y for _, y in bar) + bottom) // 2]
    print(f"bar: {len(bar)} pixels from x={left} to x={right}, {len(row)} on its middle row")
    # The result list is the first white box below the bar. Its text starts a
    # little inside its left edge: the first column near that edge that runs
    # white for a while holds the box's rows.
    top = end = None
    for column in range(4, 40):
        white = [y for y in range(bottom + 1, h) if at(column, y) == (255, 255, 255)]
        if len(white) >= 20 and white[19] - white[0] == 19:
            top = end = white[0]
            while end + 1 < h and at(column, end + 1) == (255, 255, 255):
                end += 1
            break
    if top is None:
        print("no list below the bar")
        return 1
    # Text, not the list's frame or scroll bars: left of its vertical bar, and
    # a few lines of it.
    dark = sum(1 for y in range(top, end + 1) for x in range(column + 4, w * 3 // 4)
               if sum(at(x, y)) < 300)
    print(f"result list: rows {top}-{end}, {dark} dark pixels")
    ok = True
    # The bar's box reaches the right margin of the window (8 pixels and
    # its frame): full, the green does too, without a gap on its middle row.
    if right < w - 16 or len(row) < (right - left + 1) * 9 // 10:
        print("the bar is not full")
        ok = False
    if dark < 300:
        print("the result list is blank")
        ok = False
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
