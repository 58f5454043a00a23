"""A PNG reader for the pictures the web test compares: 8-bit RGB or RGBA, not interlaced, any
of the five row filters. It gives the pixels as RGB bytes, row after row; alpha is dropped.

Sub and Up, the filters of lumissa-render and of Chromium's fast screenshots, are undone on
whole rows at once: a row is one integer, and a bytewise sum its 7-bit halves added with the
top bits put back by exclusive or, so that a full screen takes some milliseconds. Average and
Paeth depend on the byte just decoded and run byte by byte."""

import struct
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"
CHANNELS = {2: 3, 6: 4}  # colour type: bytes per pixel at bit depth 8


class PngError(Exception):
    pass


def read_rgb(data):
    """The width, height and RGB bytes of a PNG file's contents."""
    width, height, bpp, compressed = parse(data)
    try:
        raw = zlib.decompress(compressed)
    except zlib.error as e:
        raise PngError(f"image data: {e}") from None
    stride = width * bpp
    if len(raw) != height * (stride + 1):
        raise PngError(f"image data: {len(raw)} bytes, expected {height * (stride + 1)}")
    pixels = bytearray(height * stride)
    prev = bytes(stride)
    for y in range(height):
        start = y * (stride + 1)
        row = unfilter(raw[start], raw[start + 1:start + 1 + stride], prev, bpp)
        pixels[y * stride:(y + 1) * stride] = row
        prev = row
    if bpp == 4:
        del pixels[3::4]
    return width, height, bytes(pixels)


def parse(data):
    """The header's width, height and bytes per pixel, and the joined IDAT chunks."""
    if not data.startswith(SIGNATURE):
        raise PngError("not a PNG file")
    pos, header, idat = len(SIGNATURE), None, []
    while True:
        if pos + 8 > len(data):
            raise PngError("no IEND chunk")
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        crc = data[pos + 8 + length:pos + 12 + length]
        if len(body) != length or len(crc) != 4:
            raise PngError(f"chunk {kind!r} cut short")
        if zlib.crc32(kind + body) != struct.unpack(">I", crc)[0]:
            raise PngError(f"chunk {kind!r}: bad CRC")
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
        pos += 12 + length
    if header is None:
        raise PngError("no IHDR chunk")
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in CHANNELS or interlace != 0:
        raise PngError(f"unsupported: bit depth {depth}, colour type {colour}, "
                       f"interlace {interlace}")
    return width, height, CHANNELS[colour], b"".join(idat)


def unfilter(kind, row, prev, bpp):
    if kind == 0:
        return row
    if kind == 1:
        return sub(row, bpp)
    if kind == 2:
        low, high = masks(len(row))
        return to_row(add_bytes(as_int(row), as_int(prev), low, high), len(row))
    if kind == 3:
        out = bytearray(row)
        for i in range(len(out)):
            left = out[i - bpp] if i >= bpp else 0
            out[i] = (out[i] + ((left + prev[i]) >> 1)) & 255
        return bytes(out)
    if kind == 4:
        return paeth(row, prev, bpp)
    raise PngError(f"unknown row filter {kind}")


def masks(length, cache={}):
    """The 7-bit and top-bit masks of every byte of a row of LENGTH bytes."""
    if length not in cache:
        cache[length] = (int.from_bytes(b"\x7f" * length, "little"),
                         int.from_bytes(b"\x80" * length, "little"))
    return cache[length]


def as_int(row):
    return int.from_bytes(row, "little")


def to_row(value, length):
    return value.to_bytes(length, "little")


def add_bytes(x, y, low, high):
    """The bytewise sum modulo 256 of two rows held as integers."""
    return ((x & low) + (y & low)) ^ ((x ^ y) & high)


def sub(row, bpp):
    """Each byte plus the decoded byte BPP before it: a running sum per channel, made by adding
    the row to itself shifted by 1, 2, 4, ... pixels."""
    low, high = masks(len(row))
    total, shift = as_int(row), 8 * bpp
    while shift < 8 * len(row):
        total = add_bytes(total, total << shift, low, high)
        shift *= 2
    return to_row(total, len(row))


def paeth(row, prev, bpp):
    out = bytearray(row)
    for i in range(len(out)):
        a = out[i - bpp] if i >= bpp else 0
        b = prev[i]
        c = prev[i - bpp] if i >= bpp else 0
        pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
        predictor = a if pa <= pb and pa <= pc else b if pb <= pc else c
        out[i] = (out[i] + predictor) & 255
    return bytes(out)
