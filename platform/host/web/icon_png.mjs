// node icon_png.mjs ICON.ico SCALE OUTPUT.png: the one image of an icon file that
// lumissa-icon --only writes (a 16-colour bitmap with its transparency mask) as an RGBA PNG,
// each pixel made a square of SCALE x SCALE pixels. Build time only.
import { readFileSync, writeFileSync } from "node:fs";
import { deflateSync } from "node:zlib";

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, "latin1");
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

// The RGBA pixels of the file's first image, top row first.
function readIcon(file) {
  const offset = file.readUInt32LE(6 + 12);
  const size = file.readInt32LE(offset + 4);
  if (file.readUInt16LE(offset + 14) !== 4) throw new Error("not a 16-colour icon");
  const palette = offset + 40;
  const colourRow = Math.ceil((size * 4) / 32) * 4;
  const maskRow = Math.ceil(size / 32) * 4;
  const colours = palette + 16 * 4;
  const mask = colours + colourRow * size;
  const rgba = Buffer.alloc(size * size * 4);
  for (let row = 0; row < size; row++) {
    const from = size - 1 - row; // bottom row first in the file
    for (let col = 0; col < size; col++) {
      const pair = file[colours + from * colourRow + (col >> 1)];
      const index = col & 1 ? pair & 15 : pair >> 4;
      const clear = (file[mask + from * maskRow + (col >> 3)] >> (7 - (col & 7))) & 1;
      const entry = palette + index * 4; // blue, green, red, 0
      rgba.set([file[entry + 2], file[entry + 1], file[entry], clear ? 0 : 255],
        (row * size + col) * 4);
    }
  }
  return { size, rgba };
}

function png(size, rgba, scale) {
  const side = size * scale;
  const rows = Buffer.alloc(side * (side * 4 + 1));
  for (let y = 0; y < side; y++) {
    for (let x = 0; x < side; x++) {
      const from = ((Math.floor(y / scale) * size) + Math.floor(x / scale)) * 4;
      rgba.copy(rows, y * (side * 4 + 1) + 1 + x * 4, from, from + 4);
    }
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(side, 0);
  header.writeUInt32BE(side, 4);
  header.set([8, 6, 0, 0, 0], 8); // 8 bits, RGBA, deflate, no filter choice, no interlace
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk("IHDR", header),
    chunk("IDAT", deflateSync(rows, { level: 9 })), chunk("IEND", Buffer.alloc(0))]);
}

const [input, scale, output] = process.argv.slice(2);
const { size, rgba } = readIcon(readFileSync(input));
writeFileSync(output, png(size, rgba, Number(scale)));
