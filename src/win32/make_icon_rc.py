#!/usr/bin/env python3
"""Writes icon.rc: the window's icon as resource data, drawn below as text.

windres needs an .ico file for an ICON statement; the icon's two resources
(RT_GROUP_ICON and RT_ICON) written as raw data need nothing but text, so the
icon lives in the repository as this picture. Run it after changing the
picture: python3 src/win32/make_icon_rc.py > src/win32/icon.rc
"""

# "E" to "I": extract and insert. Each letter is a colour of the standard
# 16-colour palette; "." is transparent.
PICTURE = """
................
.KKKKKKKKKKKKKK.
.KBBBBBBBBBBBBK.
.KBWWWWBBBBBBBK.
.KBWBBBBBBBBBBK.
.KBWBBBBBBYBBBK.
.KBWWWBBBBYYBBK.
.KBWBBBYYYYYYBK.
.KBWBBBBBBYYBBK.
.KBWWWWBBBYBBBK.
.KBBBBBBBBBBBBK.
.KBBBBBBBBWWWBK.
.KBBBBBBBBBWBBK.
.KBBBBBBBBBWBBK.
.KBBBBBBBBWWWBK.
.KKKKKKKKKKKKKK.
"""
COLOURS = {".": 0, "K": 0, "B": 12, "W": 15, "Y": 11}
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
    (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
    (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]


def le(value, size):
    return value.to_bytes(size, "little")


def icon_image(rows):
    size = len(rows)
    header = (le(40, 4) + le(size, 4) + le(2 * size, 4) + le(1, 2) + le(4, 2) + le(0, 4) +
              le(0, 4) + le(0, 4) + le(0, 4) + le(0, 4) + le(0, 4))
    palette = b"".join(bytes((b, g, r, 0)) for r, g, b in PALETTE)
    colour_rows, mask_rows = [], []
    for row in reversed(rows):  # bottom-up
        nibbles = [COLOURS[c] for c in row]
        data = bytes((nibbles[i] << 4) | nibbles[i + 1] for i in range(0, size, 2))
        colour_rows.append(data + b"\0" * (-len(data) % 4))
        bits = 0
        for c in row:
            bits = (bits << 1) | (1 if c == "." else 0)
        mask = le(bits, size // 8)[::-1]
        mask_rows.append(mask + b"\0" * (-len(mask) % 4))
    return header + palette + b"".join(colour_rows) + b"".join(mask_rows)


def words(data):
    values = ["0x%04X" % int.from_bytes(data[i:i + 2], "little") for i in range(0, len(data), 2)]
    return ",\n".join("  " + ", ".join(values[i:i + 12]) for i in range(0, len(values), 12))


small = [row for row in PICTURE.split() if row]
large = [row.replace(".", "..").replace("K", "KK").replace("B", "BB").replace("W", "WW")
         .replace("Y", "YY") for row in small for _ in (0, 1)]
images = [icon_image(large), icon_image(small)]
group = le(0, 2) + le(1, 2) + le(len(images), 2)
for number, (rows, image) in enumerate(zip((large, small), images), start=2):
    group += bytes((len(rows), len(rows), 16, 0)) + le(1, 2) + le(4, 2) + le(len(image), 4) + le(number, 2)

print("// The window's icon, made by make_icon_rc.py from the picture in it: do not edit.")
print("// 14 is RT_GROUP_ICON, 3 is RT_ICON; the group names the images 2 and 3.")
print("1 14\n{\n%s\n}" % words(group))
for number, image in enumerate(images, start=2):
    print("%d 3\n{\n%s\n}" % (number, words(image)))
