// Draws the sonar pictures: for each channel with echo, what it saw
// against the time axis that all charts share (each stretch of frames a
// column, brighter where the echo was stronger, in the colour scale
// chosen), its rows' range downwards in metres, and the recorded depth as
// a thin line over it; side-scan with port above, starboard below and the
// boat's path through the middle. A channel without echo says so in one
// line. Under all the pictures one thin strip, on the same axis, shows the
// speed, where the boat stood still and where frames have no depth (red,
// the deeper the more of them), and the depth of the channels without a
// picture. A drag across any picture, or the strip, picks a stretch of the
// axis; the moment under the pointer is marked on every chart, and handed
// on for the track.
"use strict";

const CHART_MARGIN = { left: 58, right: 46, top: 6, bottom: 20 };
const STRIP_MARGIN = { left: 58, right: 46, top: 6, bottom: 36 };
const CHART_COLOURS = {
  speed: "rgba(230, 120, 20, 0.95)",
  depth: "rgba(11, 92, 173, 0.9)",
  still: "rgba(120, 120, 120, 0.22)",
  missing: "214, 39, 40",
  axis: "#57606a",
  grid: "rgba(0, 0, 0, 0.07)",
  boat: "rgba(255, 255, 255, 0.45)",
  veil: "rgba(255, 255, 255, 0.45)",
  pick_edge: "#f0a000",
  drag: "rgba(255, 196, 0, 0.30)",
  moment: "rgba(20, 20, 20, 0.8)",
  damage: "rgb(220, 30, 30)",
};
// The band at the strip's foot where missing depth is shown.
const MISSING_STRIP = 8;

// The charts on the page and what they share: one axis, the pick, the
// colour scale, one callback for a finished drag and one for the moment
// under the pointer.
const chart_state = {
  charts: [],     // the pictures: {channel, name, letter, figure, canvas, buckets, picture, cells,
                  //  layer: the picture drawn for the last size and scale, drawn: where its first
                  //  and last bucket and its pick were drawn, and how its rows lie}
  charts_without_picture: [],  // {letter, figure} of each channel that says why it has none
  strip: null,    // {figure, canvas, channels: [{channel, buckets, picture}], speed_min, speed_max,
                  //  depth_max}
  axis: null,     // {min, max, title, tick_label(value), steps}
  x_span: null,   // (buckets, i) -> [from, to] of bucket i on the axis
  pick_of: null,  // chart -> {from, to} on the axis, or null: the pick as drawn on that chart
  on_pick: null,  // called with (from, to, chart) when a drag ends; chart.channel null: the strip
  on_hover: null, // called with the axis value under the pointer, or null when it leaves
  drag: null,     // {chart, from, to} while a drag goes on
  moment: null,   // the axis value under the pointer
  damage_ms: [],  // where the walk skipped damaged bytes, on the axis
  scale: DEFAULT_COLOUR_SCALE,
  colours: colour_table(DEFAULT_COLOUR_SCALE),  // the scale's 256 pixels
};

// Round numbers for the ticks of an axis from lo to hi: about `count` steps
// of 1, 2 or 5 times a power of ten, or of `steps` when given.
function nice_ticks(lo, hi, count, steps) {
  if (!(hi > lo)) return [lo];
  const raw = (hi - lo) / count;
  let step;
  if (steps) {
    step = steps.find((s) => s >= raw) || steps[steps.length - 1] * Math.ceil(raw / steps[steps.length - 1]);
  } else {
    const power = Math.pow(10, Math.floor(Math.log10(raw)));
    step = [1, 2, 5, 10].map((m) => m * power).find((s) => s >= raw);
  }
  const ticks = [];
  for (let t = Math.ceil(lo / step) * step; t <= hi + step * 1e-9; t += step) {
    ticks.push(Math.abs(t) < step * 1e-9 ? 0 : t);
  }
  return ticks;
}

function nice_top(value) {
  if (!(value > 0)) return 1;
  const ticks = nice_ticks(0, value, 2);
  const step = ticks.length > 1 ? ticks[1] - ticks[0] : value;
  return Math.ceil(value / step - 1e-9) * step;
}

function value_label(value) {
  return String(Math.round(value * 100) / 100);
}

// Replaces the charts in `container`: a picture for each channel of
// `channels` ({channel, name, letter, buckets, picture, picture_note,
// cells}) that has one, a line for each that has none, and the strip,
// against `axis`; `x_span(buckets, i)` places bucket i on it. They are
// drawn at the next set_chart_pick, which says what is picked on them.
function show_charts(container, channels, axis, x_span, on_pick, on_hover) {
  container.replaceChildren();
  Object.assign(chart_state, { charts: [], charts_without_picture: [], strip: null, axis, x_span,
                               on_pick, on_hover, drag: null, moment: null });
  for (const channel of channels) {
    const figure = document.createElement("figure");
    figure.className = "chart";
    const title = document.createElement("h3");
    title.textContent = channel.name;
    const mark = document.createElement("span");
    mark.className = "dropped-mark";
    mark.textContent = "dropped from the copy";
    title.append(" ", mark);
    figure.append(title);
    container.append(figure);
    if (!channel.picture) {
      figure.classList.add("no-picture");
      const note = document.createElement("p");
      note.textContent = channel.picture_note;
      title.append(note);
      // Dimmed with its group all the same.
      chart_state.charts_without_picture.push({ letter: channel.letter, figure });
      continue;
    }
    const side = channel.picture.side_scan;
    figure.classList.toggle("side-scan", side);
    const canvas = document.createElement("canvas");
    canvas.setAttribute("role", "img");
    canvas.setAttribute("aria-label", "Sonar picture of " + channel.name + ": " +
        (side ? "port above, starboard below, the boat's path through the middle"
              : "depth downwards from " + value_label(channel.picture.upper_m) + " to " +
                value_label(channel.picture.lower_m) + " m") +
        ", against " + axis.title.toLowerCase() + " from " + axis.tick_label(axis.min) + " to " +
        axis.tick_label(axis.max) + ". Drag across it to pick a part.");
    canvas.dataset.channel = String(channel.channel);
    figure.append(canvas);
    const chart = { channel: channel.channel, name: channel.name, letter: channel.letter, figure,
                    canvas, buckets: channel.buckets, picture: channel.picture, cells: channel.cells,
                    margin: CHART_MARGIN, layer: null, layer_key: "", drawn: null };
    chart_state.charts.push(chart);
    attach_drag(chart);
  }
  add_strip(container, channels);
}

// The strip under the pictures, with the speed of every channel and the
// depth of those without a picture.
function add_strip(container, channels) {
  const figure = document.createElement("figure");
  figure.className = "chart strip";
  const canvas = document.createElement("canvas");
  canvas.setAttribute("role", "img");
  canvas.setAttribute("aria-label", "Speed as recorded, grey where the boat stood still, red where " +
      "frames have no depth, against " + chart_state.axis.title.toLowerCase() + ".");
  figure.append(canvas);
  container.append(figure);
  let speed_min = 0;
  let speed_max = 0;
  let depth_max = 0;
  for (const c of channels) {
    const b = c.buckets;
    for (let i = 0; i < b.count.length; i++) {
      if (b.max_speed[i] > speed_max) speed_max = b.max_speed[i];
      if (b.min_speed[i] < speed_min) speed_min = b.min_speed[i];
      if (!c.picture && b.max_depth[i] > depth_max) depth_max = b.max_depth[i];
    }
  }
  const strip = { channel: null, figure, canvas, margin: STRIP_MARGIN,
                  channels: channels.map((c) => ({ channel: c.channel, buckets: c.buckets, picture: c.picture,
                                                   has_depth: c.has_depth })),
                  speed_min: speed_min < 0 ? -nice_top(-speed_min) : 0, speed_max: nice_top(speed_max),
                  depth_max: depth_max > 0 ? nice_top(depth_max) : 0 };
  chart_state.strip = strip;
  attach_drag(strip);
}

// `pick_of(chart)` gives the pick on that chart, {from, to} on the axis,
// or null; a pick of time is the same on every chart, a range of frame
// indices lies elsewhere on each channel.
function set_chart_pick(pick_of) {
  chart_state.pick_of = pick_of;
  redraw_charts();
}

// Marks the places of damage, given on the axis, from the next
// set_chart_pick on.
function set_damage_marks(times) {
  chart_state.damage_ms = times;
}

// A dashed red line across the chart at each place of damage.
function draw_damage_marks(g, area, chart) {
  const axis = chart_state.axis;
  chart.drawn = chart.drawn || {};
  chart.drawn.damage = [];
  g.save();
  g.strokeStyle = CHART_COLOURS.damage;
  g.lineWidth = 1.5;
  g.setLineDash([4, 3]);
  for (const ms of chart_state.damage_ms) {
    if (ms < axis.min || ms > axis.max) continue;
    const x = Math.round(axis_to_x(area, ms)) + 0.5;
    chart.drawn.damage.push(x);
    g.beginPath();
    g.moveTo(x, area.y);
    g.lineTo(x, area.y + area.h);
    g.stroke();
  }
  g.restore();
}

// Dims the charts of the channels that the letters drop.
function set_dropped_letters(letters) {
  const dropped = (letter) => Boolean(letter) && letters.includes(letter);
  for (const chart of chart_state.charts) chart.figure.classList.toggle("dropped", dropped(chart.letter));
  for (const line of chart_state.charts_without_picture) {
    line.figure.classList.toggle("dropped", dropped(line.letter));
  }
}

// Draws every picture in the colour scale `name` from now on.
function set_colour_scale(name) {
  chart_state.scale = name;
  chart_state.colours = colour_table(name);
  redraw_charts();
}

// Marks the moment `t` on every chart; null takes the mark away.
function set_chart_moment(t) {
  if (t === chart_state.moment) return;
  chart_state.moment = t;
  redraw_charts();
}

function redraw_charts() {
  for (const chart of chart_state.charts) draw_picture_chart(chart);
  if (chart_state.strip) draw_strip(chart_state.strip);
}

function plot_area(chart) {
  const margin = chart.margin || CHART_MARGIN;
  const width = chart.canvas.clientWidth;
  const height = chart.canvas.clientHeight;
  return { x: margin.left, y: margin.top,
           w: Math.max(10, width - margin.left - margin.right),
           h: Math.max(10, height - margin.top - margin.bottom), width, height };
}

function axis_to_x(area, value) {
  const axis = chart_state.axis;
  return area.x + ((value - axis.min) / (axis.max - axis.min)) * area.w;
}

function x_to_axis(area, x) {
  const axis = chart_state.axis;
  const t = Math.min(1, Math.max(0, (x - area.x) / area.w));
  return axis.min + t * (axis.max - axis.min);
}

// Sizes the canvas to its box at the screen's pixel density and gives its
// context in CSS pixels, cleared.
function fresh_context(canvas, area) {
  const ratio = window.devicePixelRatio || 1;
  canvas.width = Math.round(area.width * ratio);
  canvas.height = Math.round(area.height * ratio);
  const g = canvas.getContext("2d");
  g.setTransform(ratio, 0, 0, ratio, 0, 0);
  g.clearRect(0, 0, area.width, area.height);
  return { g, ratio };
}

// Where bucket i of `buckets` lies, in pixels: x and width, at least one.
function bucket_span(area, buckets, i) {
  const [from, to] = chart_state.x_span(buckets, i);
  const x0 = axis_to_x(area, from);
  return [x0, Math.max(1, axis_to_x(area, to) - x0)];
}

// The picture itself, pixel for pixel of the screen: each column of the
// plot shows the bucket that covers its moment, each row the cell of the
// picture's row there; where no bucket is, or its frames did not reach,
// the scale's colour for nothing recorded, hatched, so that it does not
// read as water without echo.
function render_picture(chart, area, ratio) {
  const width = Math.max(1, Math.round(area.w * ratio));
  const height = Math.max(1, Math.round(area.h * ratio));
  const layer = document.createElement("canvas");
  layer.width = width;
  layer.height = height;
  const g = layer.getContext("2d");
  const image = g.createImageData(width, height);
  const pixels = new Uint32Array(image.data.buffer);
  const colours = chart_state.colours;
  const none = colour_pixel(COLOUR_SCALES[chart_state.scale].none);
  const hatch = colour_pixel(COLOUR_SCALES[chart_state.scale].hatch);
  const b = chart.buckets;
  const axis = chart_state.axis;
  const column = new Int32Array(width).fill(-1);
  for (let i = 0; i < b.count.length; i++) {
    const [from, to] = chart_state.x_span(b, i);
    const x0 = Math.max(0, Math.floor((from - axis.min) / (axis.max - axis.min) * width));
    const x1 = Math.min(width, Math.max(x0 + 1, Math.ceil((to - axis.min) / (axis.max - axis.min) * width)));
    for (let x = x0; x < x1; x++) column[x] = i;
  }
  const rows = chart.picture.rows;
  const row_of = new Int32Array(height);
  for (let y = 0; y < height; y++) row_of[y] = Math.min(rows - 1, Math.floor((y + 0.5) / height * rows));
  for (let x = 0; x < width; x++) {
    const i = column[x];
    const first = i < 0 ? 0 : b.echo_first_row[i];
    const last = i < 0 ? -1 : b.echo_last_row[i];
    const base = i * rows;
    for (let y = 0, at = x; y < height; y++, at += width) {
      const r = row_of[y];
      pixels[at] = r >= first && r <= last ? colours[chart.cells[base + r]] : (x + y) % 7 ? none : hatch;
    }
  }
  g.putImageData(image, 0, 0);
  return layer;
}

// A CSS colour "rgb(r, g, b)" as a pixel of ImageData.
function colour_pixel(css) {
  const [r, g, b] = css.match(/\d+/g).map(Number);
  return rgb_pixel(r, g, b);
}

function draw_picture_chart(chart) {
  const area = plot_area(chart);
  const { g, ratio } = fresh_context(chart.canvas, area);
  const axis = chart_state.axis;
  const picture = chart.picture;
  const key = [area.w, area.h, ratio, chart_state.scale, axis.min, axis.max].join();
  if (chart.layer_key !== key) {
    chart.layer = render_picture(chart, area, ratio);
    chart.layer_key = key;
  }
  g.imageSmoothingEnabled = false;
  g.drawImage(chart.layer, area.x, area.y, area.w, area.h);

  const y_of = (metres) => area.y + (metres - picture.upper_m) / (picture.lower_m - picture.upper_m) * area.h;
  const b = chart.buckets;
  const last = b.count.length - 1;
  const [first_x, first_w] = bucket_span(area, b, 0);
  const [last_x, last_w] = bucket_span(area, b, last);
  // Where the first and last bucket lie, in pixels from the canvas's left
  // edge, and how the rows lie: what the page's test reads.
  chart.drawn = { first: [first_x, first_x + first_w], last: [last_x, last_x + last_w], pick: null,
                  area, upper_m: picture.upper_m, lower_m: picture.lower_m };

  g.save();
  g.beginPath();
  g.rect(area.x, area.y, area.w, area.h);
  g.clip();
  // The boat's path through a side-scan picture.
  if (picture.boat_m !== null && picture.boat_m > picture.upper_m && picture.boat_m < picture.lower_m) {
    g.strokeStyle = CHART_COLOURS.boat;
    g.setLineDash([4, 4]);
    g.lineWidth = 1;
    const y = Math.round(y_of(picture.boat_m)) + 0.5;
    g.beginPath(); g.moveTo(area.x, y); g.lineTo(area.x + area.w, y); g.stroke();
    g.setLineDash([]);
  }
  // The recorded depth: the shallowest to the deepest reading of each
  // bucket, on each side where the depth lies on this picture.
  g.fillStyle = COLOUR_SCALES[chart_state.scale].depth;
  for (let i = 0; i <= last; i++) {
    if (Number.isNaN(b.min_depth[i])) continue;
    const [x, w] = bucket_span(area, b, i);
    for (const side of picture.depth_at) {
      const y0 = y_of(side * b.min_depth[i]);
      const y1 = y_of(side * b.max_depth[i]);
      g.fillRect(x, Math.min(y0, y1) - 0.75, w, Math.max(1.5, Math.abs(y1 - y0) + 0.75));
    }
  }
  draw_damage_marks(g, area, chart);
  draw_chart_pick(chart, g, area);
  g.restore();
  draw_moment(g, area);

  // The rows' axis: metres down, or to each side.
  g.strokeStyle = CHART_COLOURS.axis;
  g.lineWidth = 1;
  g.strokeRect(area.x + 0.5, area.y + 0.5, area.w - 1, area.h - 1);
  g.font = "11px system-ui, sans-serif";
  g.fillStyle = CHART_COLOURS.axis;
  g.textAlign = "right";
  g.textBaseline = "middle";
  const ticks = nice_ticks(picture.upper_m, picture.lower_m, Math.max(2, Math.floor(area.h / 40)));
  for (const m of ticks) {
    const y = Math.round(y_of(m)) + 0.5;
    g.beginPath(); g.moveTo(area.x - 4, y); g.lineTo(area.x, y); g.stroke();
    g.fillText(value_label(Math.abs(m)), area.x - 6, y);
  }
  g.save();
  g.textAlign = "center";
  g.textBaseline = "middle";
  const titles = picture.side_scan ? [["Port (m)", area.y + area.h / 4], ["Starboard (m)", area.y + 3 * area.h / 4]]
                                   : [["Depth (m)", area.y + area.h / 2]];
  for (const [text, at] of titles) {
    g.save();
    g.translate(12, at);
    g.rotate(-Math.PI / 2);
    g.fillText(text, 0, 0);
    g.restore();
  }
  g.restore();
  draw_time_ticks(g, area, false);
}

// The picked part, or the part being dragged: the rest is veiled, and the
// pick has strong edges.
function draw_chart_pick(chart, g, area) {
  const axis = chart_state.axis;
  const drag = chart_state.drag;
  if (drag) {
    const x0 = axis_to_x(area, Math.min(drag.from, drag.to));
    const x1 = axis_to_x(area, Math.max(drag.from, drag.to));
    g.fillStyle = CHART_COLOURS.drag;
    g.fillRect(x0, area.y, Math.max(2, x1 - x0), area.h);
    return;
  }
  const pick = chart.channel === null ? strip_pick() : chart_state.pick_of && chart_state.pick_of(chart);
  // A pick of the whole view marks nothing.
  if (!pick || (pick.from <= axis.min && pick.to >= axis.max)) return;
  const x0 = axis_to_x(area, Math.max(axis.min, pick.from));
  const x1 = axis_to_x(area, Math.min(axis.max, pick.to));
  if (x1 < x0) return;
  if (chart.drawn) chart.drawn.pick = [x0, x1];
  g.fillStyle = CHART_COLOURS.veil;
  g.fillRect(area.x, area.y, x0 - area.x, area.h);
  g.fillRect(x1, area.y, area.x + area.w - x1, area.h);
  g.strokeStyle = CHART_COLOURS.pick_edge;
  g.lineWidth = 2;
  g.beginPath();
  g.moveTo(x0, area.y); g.lineTo(x0, area.y + area.h);
  g.moveTo(x1, area.y); g.lineTo(x1, area.y + area.h);
  g.stroke();
}

// The strip shows the pick where every chart agrees on it, as a pick of
// time does.
function strip_pick() {
  if (!chart_state.pick_of || chart_state.charts.length === 0) return null;
  const picks = chart_state.charts.map((chart) => chart_state.pick_of(chart));
  const [first] = picks;
  if (!first || picks.some((p) => !p || p.from !== first.from || p.to !== first.to)) return null;
  return first;
}

function draw_moment(g, area) {
  const t = chart_state.moment;
  const axis = chart_state.axis;
  if (t === null || t < axis.min || t > axis.max) return;
  const x = Math.round(axis_to_x(area, t)) + 0.5;
  g.strokeStyle = CHART_COLOURS.moment;
  g.lineWidth = 1;
  g.beginPath(); g.moveTo(x, area.y); g.lineTo(x, area.y + area.h); g.stroke();
}

// Ticks of the time axis under a plot, with their labels; the strip also
// names the axis.
function draw_time_ticks(g, area, with_title) {
  const axis = chart_state.axis;
  g.strokeStyle = CHART_COLOURS.axis;
  g.fillStyle = CHART_COLOURS.axis;
  g.font = "11px system-ui, sans-serif";
  g.textAlign = "center";
  g.textBaseline = "top";
  const tick_count = Math.max(2, Math.floor(area.w / 110));
  for (const v of nice_ticks(axis.min, axis.max, tick_count, axis.steps)) {
    const x = Math.round(axis_to_x(area, v)) + 0.5;
    g.beginPath(); g.moveTo(x, area.y + area.h); g.lineTo(x, area.y + area.h + 4); g.stroke();
    g.fillText(axis.tick_label(v), x, area.y + area.h + 5);
  }
  if (with_title) {
    g.font = "12px system-ui, sans-serif";
    g.fillText(axis.title, area.x + area.w / 2, area.y + area.h + 20);
  }
}

// Each bucket's band, from `top[i]` down to `bottom[i]` through `y_of`, at
// least 1.5 pixels high; a bucket whose values are NaN (none recorded) has
// none.
function fill_bands(g, area, b, top, bottom, y_of) {
  for (let i = 0; i < b.count.length; i++) {
    if (Number.isNaN(top[i])) continue;
    const [x, w] = bucket_span(area, b, i);
    const y = y_of(top[i]);
    g.fillRect(x, y, w, Math.max(1.5, y_of(bottom[i]) - y));
  }
}

function draw_strip(strip) {
  const area = plot_area(strip);
  const { g } = fresh_context(strip.canvas, area);
  const speed_y = (s) => area.y + area.h - MISSING_STRIP -
      ((s - strip.speed_min) / (strip.speed_max - strip.speed_min)) * (area.h - MISSING_STRIP);
  const depth_y = (d) => area.y + (d / strip.depth_max) * (area.h - MISSING_STRIP);
  g.save();
  g.beginPath();
  g.rect(area.x, area.y, area.w, area.h);
  g.clip();
  // Per pixel column: whether the boat stood still there, and the largest
  // share of frames without depth of any channel there that records depth
  // at all (a newer unit's down-scan and side-scan record none).
  const columns = Math.max(1, Math.ceil(area.w));
  const still = new Uint8Array(columns);
  const missing = new Float32Array(columns);
  for (const c of strip.channels) {
    const b = c.buckets;
    for (let i = 0; i < b.count.length; i++) {
      const [x, w] = bucket_span(area, b, i);
      const from = Math.max(0, Math.floor(x - area.x));
      const to = Math.min(columns, Math.ceil(x - area.x + w));
      const share = c.has_depth ? b.missing[i] / Math.max(1, b.count[i]) : 0;
      for (let k = from; k < to; k++) {
        if (b.max_speed[i] <= 0) still[k] = 1;
        if (share > missing[k]) missing[k] = share;
      }
    }
  }
  for (let k = 0; k < columns; k++) {
    if (still[k]) {
      g.fillStyle = CHART_COLOURS.still;
      g.fillRect(area.x + k, area.y, 1, area.h - MISSING_STRIP);
    }
    if (missing[k] > 0) {
      g.fillStyle = "rgba(" + CHART_COLOURS.missing + ", " + (0.15 + 0.85 * missing[k]).toFixed(3) + ")";
      g.fillRect(area.x + k, area.y + area.h - MISSING_STRIP, 1, MISSING_STRIP);
    }
  }
  // The depth of each channel without a picture, then the speed.
  g.fillStyle = CHART_COLOURS.depth;
  for (const c of strip.channels) {
    if (!c.picture && strip.depth_max > 0) fill_bands(g, area, c.buckets, c.buckets.min_depth, c.buckets.max_depth, depth_y);
  }
  g.fillStyle = CHART_COLOURS.speed;
  for (const c of strip.channels) fill_bands(g, area, c.buckets, c.buckets.max_speed, c.buckets.min_speed, speed_y);
  draw_damage_marks(g, area, strip);
  draw_chart_pick(strip, g, area);
  g.restore();
  draw_moment(g, area);
  g.strokeStyle = CHART_COLOURS.axis;
  g.lineWidth = 1;
  g.strokeRect(area.x + 0.5, area.y + 0.5, area.w - 1, area.h - 1);
  g.font = "11px system-ui, sans-serif";
  g.textBaseline = "middle";
  g.textAlign = "left";
  g.fillStyle = CHART_COLOURS.speed;
  for (const s of [strip.speed_min, strip.speed_max]) g.fillText(value_label(s), area.x + area.w + 5, speed_y(s));
  g.save();
  g.translate(area.width - 8, area.y + (area.h - MISSING_STRIP) / 2);
  g.rotate(Math.PI / 2);
  g.textAlign = "center";
  g.fillText("Speed", 0, 0);
  g.restore();
  if (strip.depth_max > 0) {
    g.textAlign = "right";
    g.fillStyle = CHART_COLOURS.depth;
    for (const d of [0, strip.depth_max]) g.fillText(value_label(d), area.x - 6, depth_y(d));
    g.save();
    g.translate(12, area.y + (area.h - MISSING_STRIP) / 2);
    g.rotate(-Math.PI / 2);
    g.textAlign = "center";
    g.fillText("Depth (m)", 0, 0);
    g.restore();
  }
  draw_time_ticks(g, area, true);
}

function attach_drag(chart) {
  const canvas = chart.canvas;
  const value_at = (event) => {
    const rect = canvas.getBoundingClientRect();
    return x_to_axis(plot_area(chart), event.clientX - rect.left);
  };
  canvas.addEventListener("pointerdown", (event) => {
    if (event.button !== 0) return;
    canvas.setPointerCapture(event.pointerId);
    const value = value_at(event);
    chart_state.drag = { chart, from: value, to: value };
    redraw_charts();
  });
  canvas.addEventListener("pointermove", (event) => {
    const value = value_at(event);
    if (chart_state.on_hover) chart_state.on_hover(value);
    if (chart_state.drag && chart_state.drag.chart === chart) chart_state.drag.to = value;
    chart_state.moment = value;
    redraw_charts();
  });
  canvas.addEventListener("pointerleave", () => {
    if (chart_state.on_hover) chart_state.on_hover(null);
    set_chart_moment(null);
  });
  const finish = (event) => {
    const drag = chart_state.drag;
    if (!drag || drag.chart !== chart) return;
    drag.to = value_at(event);
    chart_state.drag = null;
    redraw_charts();
    const from = Math.min(drag.from, drag.to);
    const to = Math.max(drag.from, drag.to);
    if (to > from && chart_state.on_pick) chart_state.on_pick(from, to, chart);
  };
  canvas.addEventListener("pointerup", finish);
  canvas.addEventListener("pointercancel", () => {
    chart_state.drag = null;
    redraw_charts();
  });
}

window.addEventListener("resize", () => redraw_charts());
