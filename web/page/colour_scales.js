// The colour scales of the sonar pictures, as recorders offer them: each
// turns an echo level (0 none to 255 strongest) into a colour, and names
// the colours that read well with it: the recorded depth's line, and the
// hatching of where nothing was recorded. The one chosen is kept for the
// session, in this tab.
"use strict";

const COLOUR_SCALES = {
  warm: {
    label: "Warm",
    stops: [[0, [6, 4, 2]], [40, [58, 24, 6]], [100, [150, 66, 12]], [165, [228, 146, 30]],
            [220, [255, 218, 120]], [255, [255, 252, 232]]],
    depth: "rgb(80, 220, 255)",
    none: "rgb(70, 72, 80)",
    hatch: "rgb(110, 112, 122)",
  },
  grey: {
    label: "Grey",
    stops: [[0, [0, 0, 0]], [255, [255, 255, 255]]],
    depth: "rgb(255, 190, 40)",
    none: "rgb(44, 52, 70)",
    hatch: "rgb(80, 90, 112)",
  },
  ocean: {
    label: "Ocean",
    stops: [[0, [2, 8, 28]], [60, [8, 44, 110]], [130, [24, 122, 196]], [200, [120, 218, 236]],
            [255, [245, 255, 250]]],
    depth: "rgb(255, 120, 60)",
    none: "rgb(62, 62, 62)",
    hatch: "rgb(100, 100, 100)",
  },
  paper: {
    label: "Paper",
    stops: [[0, [255, 255, 255]], [90, [170, 178, 190]], [255, [10, 14, 30]]],
    depth: "rgb(214, 40, 40)",
    none: "rgb(226, 214, 196)",
    hatch: "rgb(196, 182, 160)",
  },
};
const DEFAULT_COLOUR_SCALE = "warm";

// 256 colours of a scale as 32-bit pixels (ABGR in memory, as ImageData
// holds them on little-endian machines, which are all that browsers run on).
function colour_table(name) {
  const stops = COLOUR_SCALES[name].stops;
  const table = new Uint32Array(256);
  for (let level = 0; level < 256; level++) {
    let k = 0;
    while (k + 2 < stops.length && stops[k + 1][0] < level) k++;
    const [l0, c0] = stops[k];
    const [l1, c1] = stops[Math.min(k + 1, stops.length - 1)];
    const t = l1 > l0 ? Math.min(1, Math.max(0, (level - l0) / (l1 - l0))) : 0;
    const [r, g, b] = c0.map((v, i) => Math.round(v + t * (c1[i] - v)));
    table[level] = rgb_pixel(r, g, b);
  }
  return table;
}

// An opaque colour as a 32-bit pixel of ImageData.
function rgb_pixel(r, g, b) {
  return (255 << 24 | b << 16 | g << 8 | r) >>> 0;
}

function stored_colour_scale() {
  try {
    const name = sessionStorage.getItem("logtrim.colour_scale");
    if (name && COLOUR_SCALES[name]) return name;
  } catch (error) {
    // A page from disk may have no storage; the default stays.
  }
  return DEFAULT_COLOUR_SCALE;
}

function store_colour_scale(name) {
  try {
    sessionStorage.setItem("logtrim.colour_scale", name);
  } catch (error) {
    // Kept in the page alone, then.
  }
}
