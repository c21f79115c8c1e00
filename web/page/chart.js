// Draws the profile: for each channel with depth, one chart of depth in
// metres (the band from the shallowest to the deepest reading of each
// bucket, deeper lower down) and of speed as recorded, against one axis
// that all charts share; stretches where the boat stood still are shaded,
// and the share of frames without depth of each bucket shades the foot of
// the chart, the deeper the red the more of them. A drag across any chart
// picks a stretch of that axis; the pointer over a chart names the moment
// under it, for the track to mark.
"use strict";

const CHART_MARGIN = { left: 58, right: 58, top: 10, bottom: 38 };
const CHART_COLOURS = {
  depth: "rgba(11, 92, 173, 0.85)",
  speed: "rgba(230, 120, 20, 0.9)",
  still: "rgba(120, 120, 120, 0.18)",
  missing: "214, 39, 40",
  axis: "#57606a",
  grid: "rgba(0, 0, 0, 0.07)",
  pick: "rgba(255, 196, 0, 0.28)",
  pick_edge: "#9a6b00",
  damage: "rgb(200, 30, 30)",
};
// The strip at the foot of a chart where missing depth is shown.
const MISSING_STRIP = 14;

// The charts on the page and what they share: one axis, the pick, one
// callback for a finished drag and one for the moment under the pointer.
const chart_state = {
  charts: [],     // {channel, name, letter, figure, canvas, buckets, depth_max, speed_min, speed_max,
                  //  drawn: where its first and last bucket and its pick were drawn}
  axis: null,     // {min, max, title, tick_label(value), steps}
  x_span: null,   // (buckets, i) -> [from, to] of bucket i on the axis
  pick_of: null,  // chart -> {from, to} on the axis, or null: the pick as drawn on that chart
  on_pick: null,  // called with (from, to, chart) when a drag ends
  on_hover: null, // called with the axis value under the pointer, or null when it leaves
  drag: null,     // {chart, from, to} while a drag goes on
  damage_ms: [],  // where the walk skipped damaged bytes, on the axis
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
  const ticks = nice_ticks(0, value, 4);
  const step = ticks.length > 1 ? ticks[1] - ticks[0] : value;
  return Math.ceil(value / step - 1e-9) * step;
}

function value_label(value) {
  return String(Math.round(value * 100) / 100);
}

// The depth and speed ranges of one channel's buckets.
function channel_ranges(buckets) {
  let depth_max = 0;
  let speed_min = 0;
  let speed_max = 0;
  for (let i = 0; i < buckets.count.length; i++) {
    if (buckets.max_depth[i] > depth_max) depth_max = buckets.max_depth[i];
    if (buckets.max_speed[i] > speed_max) speed_max = buckets.max_speed[i];
    if (buckets.min_speed[i] < speed_min) speed_min = buckets.min_speed[i];
  }
  return { depth_max: nice_top(depth_max), speed_min: speed_min < 0 ? -nice_top(-speed_min) : 0,
           speed_max: nice_top(speed_max) };
}

// Replaces the charts in `container` by one per channel of `channels`
// ({channel, name, letter, buckets}) against `axis`; `x_span(buckets, i)`
// places bucket i on it.
function show_charts(container, channels, axis, x_span, on_pick, on_hover) {
  container.replaceChildren();
  chart_state.charts = [];
  chart_state.axis = axis;
  chart_state.x_span = x_span;
  chart_state.on_pick = on_pick;
  chart_state.on_hover = on_hover;
  for (const channel of channels) {
    const figure = document.createElement("figure");
    figure.className = "chart";
    const title = document.createElement("h3");
    title.textContent = channel.name;
    const mark = document.createElement("span");
    mark.className = "dropped-mark";
    mark.textContent = "dropped from the copy";
    title.append(" ", mark);
    const canvas = document.createElement("canvas");
    canvas.setAttribute("role", "img");
    canvas.setAttribute("aria-label", "Depth in metres and speed against " +
        axis.title.toLowerCase() + ", " + channel.name + ", from " + axis.tick_label(axis.min) +
        " to " + axis.tick_label(axis.max) + ". Drag across it to pick a part.");
    canvas.dataset.channel = String(channel.channel);
    figure.append(title, canvas);
    container.append(figure);
    const chart = { channel: channel.channel, name: channel.name, letter: channel.letter, figure,
                    canvas, buckets: channel.buckets, ...channel_ranges(channel.buckets) };
    chart_state.charts.push(chart);
    attach_drag(chart);
  }
  redraw_charts();
}

// `pick_of(chart)` gives the pick on that chart, {from, to} on the axis,
// or null; a pick of time is the same on every chart, a range of frame
// indices lies elsewhere on each channel.
function set_chart_pick(pick_of) {
  chart_state.pick_of = pick_of;
  redraw_charts();
}

// Marks the places of damage, given on the axis.
function set_damage_marks(times) {
  chart_state.damage_ms = times;
  redraw_charts();
}

// A dashed red line across the chart at each place of damage.
function draw_damage_marks(g, area, chart) {
  const axis = chart_state.axis;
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
  for (const chart of chart_state.charts) {
    chart.figure.classList.toggle("dropped", Boolean(chart.letter) && letters.includes(chart.letter));
  }
}

function redraw_charts() {
  for (const chart of chart_state.charts) draw_chart(chart);
}

function plot_area(chart) {
  const width = chart.canvas.clientWidth;
  const height = chart.canvas.clientHeight;
  return { x: CHART_MARGIN.left, y: CHART_MARGIN.top,
           w: Math.max(10, width - CHART_MARGIN.left - CHART_MARGIN.right),
           h: Math.max(10, height - CHART_MARGIN.top - CHART_MARGIN.bottom), width, height };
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

function draw_chart(chart) {
  const canvas = chart.canvas;
  const area = plot_area(chart);
  const ratio = window.devicePixelRatio || 1;
  canvas.width = Math.round(area.width * ratio);
  canvas.height = Math.round(area.height * ratio);
  const g = canvas.getContext("2d");
  g.setTransform(ratio, 0, 0, ratio, 0, 0);
  g.clearRect(0, 0, area.width, area.height);

  const depth_y = (d) => area.y + (d / chart.depth_max) * area.h;
  const speed_y = (s) => area.y + area.h -
      ((s - chart.speed_min) / (chart.speed_max - chart.speed_min)) * area.h;
  const b = chart.buckets;
  const span_of = (i) => {
    const [from, to] = chart_state.x_span(b, i);
    const x0 = axis_to_x(area, from);
    return [x0, Math.max(1, axis_to_x(area, to) - x0)];
  };
  // Where the channel's first and last bucket lie, in pixels from the
  // canvas's left edge: what lines the charts up, for the page's test.
  const last = b.count.length - 1;
  const [first_x, first_w] = span_of(0);
  const [last_x, last_w] = span_of(last);
  chart.drawn = { first: [first_x, first_x + first_w], last: [last_x, last_x + last_w], pick: null };
  g.save();
  g.beginPath();
  g.rect(area.x, area.y, area.w, area.h);
  g.clip();

  // Still water behind the readings; at the foot, the share of frames
  // without depth.
  for (let i = 0; i < b.count.length; i++) {
    const [x, w] = span_of(i);
    if (b.max_speed[i] <= 0) {
      g.fillStyle = CHART_COLOURS.still;
      g.fillRect(x, area.y, w, area.h);
    }
    if (b.missing[i] > 0) {
      const share = b.missing[i] / Math.max(1, b.count[i]);
      g.fillStyle = "rgba(" + CHART_COLOURS.missing + ", " + (0.1 + 0.9 * share).toFixed(3) + ")";
      g.fillRect(x, area.y + area.h - MISSING_STRIP, w, MISSING_STRIP);
    }
  }
  g.restore();

  // Grid and axes.
  g.strokeStyle = CHART_COLOURS.grid;
  g.lineWidth = 1;
  g.font = "12px system-ui, sans-serif";
  g.fillStyle = CHART_COLOURS.axis;
  g.textBaseline = "middle";
  g.textAlign = "right";
  for (const d of nice_ticks(0, chart.depth_max, 4)) {
    const y = Math.round(depth_y(d)) + 0.5;
    g.beginPath(); g.moveTo(area.x, y); g.lineTo(area.x + area.w, y); g.stroke();
    g.fillText(value_label(d), area.x - 6, y);
  }
  g.textAlign = "left";
  g.fillStyle = CHART_COLOURS.speed;
  for (const s of nice_ticks(chart.speed_min, chart.speed_max, 4)) {
    g.fillText(value_label(s), area.x + area.w + 6, speed_y(s));
  }
  const axis = chart_state.axis;
  g.fillStyle = CHART_COLOURS.axis;
  g.textAlign = "center";
  g.textBaseline = "top";
  const tick_count = Math.max(2, Math.floor(area.w / 110));
  for (const v of nice_ticks(axis.min, axis.max, tick_count, axis.steps)) {
    if (axis.whole && v !== Math.round(v)) continue;
    const x = Math.round(axis_to_x(area, v)) + 0.5;
    g.beginPath(); g.moveTo(x, area.y + area.h); g.lineTo(x, area.y + area.h + 4); g.stroke();
    g.fillText(axis.tick_label(v), x, area.y + area.h + 6);
  }
  g.fillText(axis.title, area.x + area.w / 2, area.y + area.h + 21);
  g.save();
  g.translate(12, area.y + area.h / 2);
  g.rotate(-Math.PI / 2);
  g.fillStyle = CHART_COLOURS.depth;
  g.fillText("Depth (m)", 0, -6);
  g.restore();
  g.save();
  g.translate(area.width - 12, area.y + area.h / 2);
  g.rotate(Math.PI / 2);
  g.fillStyle = CHART_COLOURS.speed;
  g.fillText("Speed (as recorded)", 0, -6);
  g.restore();
  g.strokeStyle = CHART_COLOURS.axis;
  g.strokeRect(area.x + 0.5, area.y + 0.5, area.w, area.h);

  // Depth band, then speed band over it.
  g.save();
  g.beginPath();
  g.rect(area.x, area.y, area.w, area.h);
  g.clip();
  g.fillStyle = CHART_COLOURS.depth;
  for (let i = 0; i < b.count.length; i++) {
    if (Number.isNaN(b.min_depth[i])) continue;
    const [x, w] = span_of(i);
    const top = depth_y(b.min_depth[i]);
    g.fillRect(x, top, w, Math.max(1.5, depth_y(b.max_depth[i]) - top));
  }
  g.fillStyle = CHART_COLOURS.speed;
  for (let i = 0; i < b.count.length; i++) {
    if (Number.isNaN(b.min_speed[i])) continue;
    const [x, w] = span_of(i);
    const top = speed_y(b.max_speed[i]);
    g.fillRect(x, top, w, Math.max(1.5, speed_y(b.min_speed[i]) - top));
  }
  g.restore();

  draw_damage_marks(g, area, chart);

  // The picked part, or the part being dragged: a band with strong edges.
  const drag = chart_state.drag;
  const pick = drag ? { from: Math.min(drag.from, drag.to), to: Math.max(drag.from, drag.to) }
                    : chart_state.pick_of && chart_state.pick_of(chart);
  // A pick of the whole view marks nothing.
  if (pick && (pick.from > axis.min || pick.to < axis.max)) {
    const x0 = axis_to_x(area, Math.max(axis.min, pick.from));
    const x1 = axis_to_x(area, Math.min(axis.max, pick.to));
    if (x1 >= x0) {
      chart.drawn.pick = [x0, x1];
      g.fillStyle = CHART_COLOURS.pick;
      g.fillRect(x0, area.y, Math.max(2, x1 - x0), area.h);
      g.strokeStyle = CHART_COLOURS.pick_edge;
      g.lineWidth = 2;
      g.beginPath();
      g.moveTo(x0, area.y); g.lineTo(x0, area.y + area.h);
      g.moveTo(x1, area.y); g.lineTo(x1, area.y + area.h);
      g.stroke();
    }
  }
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
    if (chart_state.on_hover) chart_state.on_hover(value_at(event));
    if (!chart_state.drag || chart_state.drag.chart !== chart) return;
    chart_state.drag.to = value_at(event);
    redraw_charts();
  });
  canvas.addEventListener("pointerleave", () => {
    if (chart_state.on_hover) chart_state.on_hover(null);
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
