#!/usr/bin/python3
"""Reads the screen of an Xvfb started with -fbdir, which keeps its frame buffer in an XWD file
that it updates as it draws.

    screen.py count XWD X Y WIDTH HEIGHT R G B   pixels of that colour in the rectangle
    screen.py png XWD OUT.png                    the whole screen as a PNG
"""
import re
import struct
import sys
import zlib


class Screen:
    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        fields = struct.unpack(">25I", self.data[:100])
        (header_size, _version, pixmap_format, _depth, self.width, self.height, _xoffset,
         byte_order, _unit, _bit_order, _pad, bits_per_pixel, self.stride, _visual, red_mask,
         green_mask, blue_mask, _bits_per_rgb, _entries, ncolors) = fields[:20]
        # Xvfb's true colour screens: 32 bits a pixel, one byte a channel.
        masks = (red_mask, green_mask, blue_mask)
        if pixmap_format != 2 or bits_per_pixel != 32 or any(
                m not in (0xFF, 0xFF00, 0xFF0000, 0xFF000000) for m in masks):
            raise SystemExit("screen.py: %s is not a 32-bit true-colour screen" % path)
        self.start = header_size + 12 * ncolors
        shift = [(m.bit_length() - 8) // 8 for m in masks]
        # The byte of each channel within a pixel, in file order.
        self.at = [s if byte_order == 0 else 3 - s for s in shift]

    def count(self, x, y, w, h, colour):
        pattern = [b"."] * 4
        for at, value in zip(self.at, colour):
            pattern[at] = re.escape(bytes([value]))
        x0, x1 = max(x, 0), min(x + w, self.width)
        y0, y1 = max(y, 0), min(y + h, self.height)
        if x0 >= x1 or y0 >= y1:
            return 0
        first = self.start + y0 * self.stride
        block = self.data[first:self.start + y1 * self.stride]
        found = 0
        for m in re.finditer(b"".join(pattern), block, re.DOTALL):
            offset = m.start()
            if offset % 4 == 0 and x0 <= (offset % self.stride) // 4 < x1:
                found += 1
        return found

    def png(self, out):
        rows = bytearray()
        for y in range(self.height):
            row = self.data[self.start + y * self.stride:][:self.width * 4]
            rgb = bytearray(self.width * 3)
            for channel, at in enumerate(self.at):
                rgb[channel::3] = row[at::4]
            rows += b"\0" + rgb

        def chunk(kind, body):
            return (struct.pack(">I", len(body)) + kind + body +
                    struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

        with open(out, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)))
            f.write(chunk(b"IDAT", zlib.compress(bytes(rows), 6)))
            f.write(chunk(b"IEND", b""))


def main(argv):
    if len(argv) == 9 and argv[0] == "count":
        x, y, w, h, r, g, b = map(int, argv[2:])
        print(Screen(argv[1]).count(x, y, w, h, (r, g, b)))
    elif len(argv) == 3 and argv[0] == "png":
        Screen(argv[1]).png(argv[2])
    else:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
