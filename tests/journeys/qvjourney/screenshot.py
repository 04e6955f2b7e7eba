# SPDX-License-Identifier: GPL-3.0-or-later
"""The whole screen of the journey's X server as a PNG.

Xvfb started with -fbdir keeps its screen in a file in the XWD format
(<fbdir>/Xvfb_screen0); this turns it into a PNG with zlib alone.
"""

import struct
import zlib

_HEADER = struct.Struct(">25I")


def _png(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\0" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 6))
            + chunk(b"IEND", b""))


def _shift(mask):
    shift = 0
    while mask and not mask & 1:
        mask >>= 1
        shift += 1
    return shift


def xwd_to_png(xwd):
    """PNG bytes of a 24- or 32-bit TrueColor XWD image."""
    (header_size, _version, _format, _depth, width, height, _xoff, byte_order, _unit, _bit_order, _pad, bpp,
     bytes_per_line, _visual, red_mask, green_mask, blue_mask, _bits_rgb, _cmap, ncolors) = _HEADER.unpack_from(xwd)[:20]
    if bpp not in (24, 32):
        raise ValueError("XWD con %d bits por píxel" % bpp)
    start = header_size + ncolors * 12
    step = bpp // 8
    # Where each colour sits inside a pixel, as a byte offset.
    offsets = []
    for mask in (red_mask, green_mask, blue_mask):
        byte = _shift(mask) // 8
        offsets.append(byte if byte_order == 0 else step - 1 - byte)
    rows = []
    for y in range(height):
        line = xwd[start + y * bytes_per_line:start + y * bytes_per_line + width * step]
        row = bytearray(width * 3)
        for channel, off in enumerate(offsets):
            row[channel::3] = line[off::step]
        rows.append(bytes(row))
    return _png(width, height, rows)


def save_screen(fbdir, path, screen=0):
    with open("%s/Xvfb_screen%d" % (fbdir, screen), "rb") as f:
        data = f.read()
    with open(path, "wb") as f:
        f.write(xwd_to_png(data))
    return path


def region(fbdir, x, y, width, height, screen=0):
    """The raw pixel rows of a rectangle of the screen, to compare two of
    them for sameness (clipped to the screen)."""
    with open("%s/Xvfb_screen%d" % (fbdir, screen), "rb") as f:
        xwd = f.read()
    (header_size, _version, _format, _depth, screen_width, screen_height, _xoff, _byte_order, _unit, _bit_order,
     _pad, bpp, bytes_per_line, _visual, _red, _green, _blue, _bits_rgb, _cmap, ncolors) = _HEADER.unpack_from(xwd)[:20]
    start = header_size + ncolors * 12
    step = bpp // 8
    x0, y0 = max(0, x), max(0, y)
    x1, y1 = min(screen_width, x + width), min(screen_height, y + height)
    return b"".join(xwd[start + row * bytes_per_line + x0 * step:start + row * bytes_per_line + x1 * step]
                    for row in range(y0, y1))
