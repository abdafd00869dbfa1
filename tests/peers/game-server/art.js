// Generated art for the fake game server: every image the page draws (avatar layers of both ages,
// expressions, tinted palette images, rooms and scenes) as a tiny PNG made here, at request time.
// One flat colour per layer, in simple original shapes, so that a screenshot shows the whole stack
// in order: hair behind the head, fringe over it, outfit over the body. Nothing drawn is stored.
"use strict";

const zlib = require("node:zlib");

// --- PNG writing (RGBA, 8 bits, no filter) ---

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const byte of bytes) c = crcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, "ascii");
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

function encodePng(width, height, rgba) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 6, 0, 0, 0], 8);
  const rows = Buffer.alloc((width * 4 + 1) * height);
  for (let y = 0; y < height; y += 1) {
    rgba.copy(rows, y * (width * 4 + 1) + 1, y * width * 4, (y + 1) * width * 4);
  }
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("IDAT", zlib.deflateSync(rows)),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

class Picture {
  constructor(width, height) {
    this.width = width;
    this.height = height;
    this.pixels = Buffer.alloc(width * height * 4);
  }
  dot(x, y, [r, g, b]) {
    if (x < 0 || y < 0 || x >= this.width || y >= this.height) return;
    this.pixels.set([r, g, b, 255], (y * this.width + x) * 4);
  }
  rect(x0, y0, x1, y1, colour) {
    for (let y = y0; y <= y1; y += 1) for (let x = x0; x <= x1; x += 1) this.dot(x, y, colour);
  }
  ellipse(cx, cy, rx, ry, colour) {
    for (let y = cy - ry; y <= cy + ry; y += 1) {
      for (let x = cx - rx; x <= cx + rx; x += 1) {
        if (((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1) this.dot(x, y, colour);
      }
    }
  }
  png() {
    return encodePng(this.width, this.height, this.pixels);
  }
}

// --- colours ---

function hash(text) {
  let h = 0x811c9dc5;
  for (const char of text) h = Math.imul(h ^ char.codePointAt(0), 0x01000193) >>> 0;
  return h;
}

function hsl(h, s, l) {
  const a = s * Math.min(l, 1 - l);
  const f = (n) => {
    const k = (n + h / 30) % 12;
    return Math.round(255 * (l - a * Math.max(-1, Math.min(k - 3, 9 - k, 1))));
  };
  return [f(0), f(8), f(4)];
}

const namedColours = {
  "cocoa-brown": [123, 74, 46],
  purple: [122, 63, 176],
  skin: [255, 224, 204],
  youngSkin: [255, 214, 196],
  blush: [255, 128, 160],
  mouth: [190, 60, 80],
  lids: [70, 40, 70],
  "basic-clo": [120, 170, 230],
  cocoa: [123, 74, 46],
  plum: [122, 63, 176],
};

function colourOf(name, lightness = 0.55) {
  return namedColours[name] ?? hsl(hash(name) % 360, 0.6, lightness);
}

// --- the figure (64 x 64) ---

const figure = {
  hairBack: (p, c, young) => p.rect(16, 10, 48, young ? 38 : 46, c),
  baseSkin: (p, c, young) => {
    p.ellipse(32, young ? 23 : 22, young ? 13 : 11, young ? 13 : 11, c);
    p.rect(29, 33, 35, 37, c);
    p.rect(24, 37, 40, young ? 50 : 54, c);
    p.rect(19, 38, 23, young ? 47 : 50, c);
    p.rect(41, 38, 45, young ? 47 : 50, c);
    p.rect(26, young ? 51 : 55, 30, young ? 58 : 62, c);
    p.rect(34, young ? 51 : 55, 38, young ? 58 : 62, c);
  },
  eyes: (p, c) => {
    p.rect(26, 21, 29, 24, c);
    p.rect(35, 21, 38, 24, c);
  },
  closedEyes: (p, c) => {
    p.rect(25, 23, 30, 24, c);
    p.rect(34, 23, 39, 24, c);
  },
  smileEyes: (p, c) => {
    p.rect(26, 22, 29, 22, c);
    p.rect(25, 23, 25, 24, c);
    p.rect(30, 23, 30, 24, c);
    p.rect(35, 22, 38, 22, c);
    p.rect(34, 23, 34, 24, c);
    p.rect(39, 23, 39, 24, c);
  },
  sadEyes: (p, c) => {
    p.rect(25, 20, 29, 20, c);
    p.rect(35, 20, 39, 20, c);
    p.rect(26, 22, 29, 25, c);
    p.rect(35, 22, 38, 25, c);
  },
  blush: (p, c) => {
    p.rect(23, 27, 27, 28, c);
    p.rect(37, 27, 41, 28, c);
  },
  hairFront: (p, c) => {
    p.rect(21, 9, 43, 15, c);
    p.rect(19, 12, 22, 30, c);
    p.rect(42, 12, 45, 30, c);
  },
  outfitBody: (p, c, young) => {
    p.rect(23, 36, 41, young ? 52 : 56, c);
    p.rect(18, 37, 22, 42, c);
    p.rect(42, 37, 46, 42, c);
  },
  smile: (p, c) => {
    p.rect(30, 29, 34, 29, c);
    p.rect(29, 28, 29, 28, c);
    p.rect(35, 28, 35, 28, c);
  },
  ohMouth: (p, c) => p.rect(31, 28, 33, 31, c),
  sadMouth: (p, c) => {
    p.rect(30, 29, 34, 29, c);
    p.rect(29, 30, 29, 30, c);
    p.rect(35, 30, 35, 30, c);
  },
  accessoryBack: (p, c) => {
    p.rect(17, 2, 23, 12, c);
    p.rect(41, 2, 47, 12, c);
  },
  accessoryFront: (p, c) => {
    p.rect(38, 6, 47, 11, c);
    p.rect(42, 5, 43, 12, c);
  },
  special: (p, c, _young, slot) => {
    const spots = {
      specialBack: [10, 30],
      specialMiddle: [52, 40],
      specialFront: [12, 44],
      specialTop: [50, 14],
    };
    const [x, y] = spots[slot] ?? [8, 8];
    for (let r = 0; r < 5; r += 1)
      (p.rect(x - r, y - 4 + r, x + r, y - 4 + r, c),
        p.rect(x - r, y + 4 - r, x + r, y + 4 - r, c));
  },
};

// Which shape and colour a file of the static sets stands for, by its name and folder.
function shapeOfStatic(segments) {
  const file = (segments.at(-1) ?? "").replace(/\.png$/, "");
  const folder = segments.at(-2) ?? "";
  const whole = segments.join("/");
  const byName = {
    base_skin: ["baseSkin", "skin"],
    "basic-skin": ["baseSkin", "youngSkin"],
    baseSkin: ["baseSkin", folder],
    hair_back: ["hairBack", folder],
    hairBack: ["hairBack", "hair"],
    hair_front: ["hairFront", folder],
    hairFront: ["hairFront", "hair"],
    blush: ["blush", "blush"],
    outfit_body: ["outfitBody", folder],
    outfitBody: ["outfitBody", folder],
    accessory_back: ["accessoryBack", folder],
    accessoryBack: ["accessoryBack", folder],
    accessory_front: ["accessoryFront", folder],
    accessoryFront: ["accessoryFront", folder],
    smile_eyes: ["smileEyes", "lids"],
    close_eyes: ["closedEyes", "lids"],
    sad_eyes: ["sadEyes", "lids"],
    sad_lens_mask: ["eyes", "lids"],
    smile: ["smile", "mouth"],
    oh_mouse: ["ohMouth", "mouth"],
    sad_mouse: ["sadMouth", "mouth"],
    mouth: [/sad/.test(whole) ? "sadMouth" : /oh/.test(whole) ? "ohMouth" : "smile", "mouth"],
  };
  if (file === "eyes") {
    if (/close/.test(folder)) return ["closedEyes", "lids", file];
    if (/smile/.test(folder)) return ["smileEyes", "lids", file];
    if (/sad/.test(folder)) return ["sadEyes", "lids", file];
    return ["eyes", folder === "14-basic-eyes" ? "purple" : folder, file];
  }
  const known = byName[file];
  if (known) return [known[0], known[1], file];
  return ["special", `${folder}/${file}`, file];
}

function layerImage(shape, colourName, young, slot) {
  const picture = new Picture(64, 64);
  figure[shape](picture, colourOf(colourName), young, slot);
  return picture.png();
}

// The colour a tint query asks for: a catalogue hair style's or an age-14 palette tint.
function tintOf(query) {
  const params = new URLSearchParams(query ?? "");
  if (params.has("hairColor")) return params.get("hairColor");
  if (params.has("paletteId")) return params.get("paletteId");
  return null;
}

// A tinted palette image: the hair or eyes shape in the palette's own colour.
function paletteImage(query) {
  const params = new URLSearchParams(query ?? "");
  const slot = params.get("slot");
  const shape = { hairBack: "hairBack", hairFront: "hairFront", eyes: "eyes" }[slot];
  if (!shape) return null;
  return layerImage(shape, `palette:${params.get("id")}`, false, slot);
}

// Rooms and scenes (96 x 64): the sky of the light, a floor in the scene's colour, a sun or moon.
const skies = {
  morning: [191, 230, 255],
  sunset: [255, 178, 122],
  night: [43, 45, 92],
};

function sceneImage(segments) {
  const file = (segments.at(-1) ?? "").replace(/\.(png|webp)$/, "");
  const light = ["morning", "sunset", "night"].find((name) => file.includes(name)) ?? "morning";
  const scene = file.startsWith("room-") ? "room" : (segments.at(-2) ?? "scene");
  const picture = new Picture(96, 64);
  picture.rect(0, 0, 95, 63, skies[light]);
  if (light === "morning") picture.ellipse(16, 14, 7, 7, [255, 232, 110]);
  if (light === "sunset") picture.ellipse(70, 42, 9, 9, [255, 120, 70]);
  if (light === "night") {
    picture.ellipse(76, 12, 6, 6, [240, 240, 210]);
    for (const [x, y] of [
      [12, 8],
      [30, 18],
      [50, 6],
      [62, 24],
    ])
      picture.rect(x, y, x, y, [255, 255, 230]);
  }
  if (scene === "room")
    (picture.rect(34, 10, 62, 34, [255, 255, 255]), picture.rect(36, 12, 60, 32, skies[light]));
  picture.rect(0, 46, 95, 63, colourOf(`scene:${scene}`, light === "night" ? 0.3 : 0.6));
  return picture.png();
}

/**
 * The generated image for a request path, or null when the path is not one of the image sets.
 * Age-18 and age-14 static sets and catalogue layers under /pomizell/avatar-*, palette files,
 * rooms and scene backgrounds.
 */
function artFor(pathname, query) {
  if (pathname === "/api/pomizell/avatar-palettes/file") return paletteImage(query);
  const segments = pathname.split("/").filter(Boolean);
  if (segments[0] !== "pomizell" || pathname.includes("..")) return null;
  if (segments[1] === "rooms" || segments[1] === "backgrounds") {
    return /\.(png|webp)$/.test(pathname) ? sceneImage(segments) : null;
  }
  if (!/^avatar-/.test(segments[1] ?? "") || !pathname.endsWith(".png")) return null;
  const young = segments[1] === "avatar-age14";
  const [shape, colour, file] = shapeOfStatic(segments);
  return layerImage(shape, tintOf(query) ?? colour, young, file);
}

module.exports = { artFor, encodePng };
