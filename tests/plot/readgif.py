# Reads a GIF with Pillow, independently of libgd, for the plot tests.
# Usage: readgif.py IMAGE.gif PIXELS.raw
# Prints "size W H", "transparency T" (-1 when none), "palette N" and N lines
# "R G B"; writes the palette index of every pixel, row by row, one byte each,
# to PIXELS.raw.
import sys

from PIL import Image

image = Image.open(sys.argv[1])
if image.format != "GIF":
    sys.exit("not a GIF: %s" % image.format)
width, height = image.size
if image.mode == "P":
    palette = image.getpalette() or []
elif image.mode == "L":
    # Pillow reads a GIF whose palette is the 256 grey levels in order as a
    # grey image: pixel values are then those palette indices.
    palette = [level for level in range(256) for _ in range(3)]
else:
    sys.exit("not a palette image: %s" % image.mode)
print("size", width, height)
print("transparency", image.info.get("transparency", -1))
print("palette", len(palette) // 3)
for i in range(0, len(palette) - 2, 3):
    print(palette[i], palette[i + 1], palette[i + 2])
with open(sys.argv[2], "wb") as out:
    out.write(image.tobytes())
