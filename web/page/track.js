// Draws where the boat went: the recorded positions of the profile's
// buckets, in time order, to scale (a metre east is as long as a metre
// north), with a scale bar, the start and the end marked, the degrees of
// the box around the track at its corners, the picked part in its own
// colour and the moment under the pointer on a chart. Mercator is true to
// shape, so the recorded x and y are drawn as they are; only the scale
// bar needs the latitude, as a Mercator metre there is cos(latitude)
// metres on the ground.
"use strict";

const TRACK_MARGIN = { left: 12, right: 12, top: 24, bottom: 56 };
const TRACK_COLOURS = {
  path: "rgba(11, 92, 173, 0.85)",
  box: "rgba(0, 0, 0, 0.25)",
  pick: "rgb(230, 160, 0)",
  start: "rgb(30, 140, 60)",
  end: "rgb(179, 38, 30)",
  moment: "rgb(20, 20, 20)",
  text: "#57606a",
};

const track_state = {
  panel: null,     // the figure that holds the canvas or the note
  canvas: null,
  extent: null,    // the library's box around the positions, metres and degrees
  channels: [],    // per channel: {channel, points: [{t, x, y, bucket}]}
  path: [],        // the points of all channels in time order
  picked: null,    // (channel, bucket) -> true when the bucket is in the pick
  moment: null,    // the time under the pointer, ms
  drawn: null,     // what the last drawing placed where, for the page's test
};

// Shows the track of `profile` (the whole log's) in `panel`, drawn at the
// next set_track_pick, which says what is picked on it.
function show_track(panel, profile) {
  track_state.panel = panel;
  track_state.extent = profile.extent;
  track_state.channels = [];
  track_state.path = [];
  track_state.picked = null;
  track_state.moment = null;
  track_state.drawn = null;
  panel.replaceChildren();
  const title = document.createElement("h3");
  title.textContent = "Track";
  panel.append(title);
  if (!profile.extent) {
    const note = document.createElement("p");
    note.className = "no-track";
    note.textContent = "No positions in this log";
    panel.append(note);
    track_state.canvas = null;
    return;
  }
  for (const c of profile.channels) {
    const b = c.buckets;
    const points = [];
    for (let i = 0; i < b.x.length; i++) {
      if (b.has_position[i] === 1) points.push({ t: b.first_time[i], x: b.x[i], y: b.y[i], bucket: i });
    }
    track_state.channels.push({ channel: c.channel, points });
    track_state.path.push(...points);
  }
  track_state.path.sort((p, q) => p.t - q.t);
  const canvas = document.createElement("canvas");
  canvas.setAttribute("role", "img");
  const e = profile.extent;
  canvas.setAttribute("aria-label", "Where the boat went, between " + latitude_label(e.south_degrees) +
      " and " + latitude_label(e.north_degrees) + ", " + longitude_label(e.west_degrees) + " and " +
      longitude_label(e.east_degrees) + ". The picked part is drawn in orange.");
  panel.append(canvas);
  track_state.canvas = canvas;
}

function latitude_label(degrees) {
  return Math.abs(degrees).toFixed(5) + "° " + (degrees < 0 ? "S" : "N");
}

function longitude_label(degrees) {
  return Math.abs(degrees).toFixed(5) + "° " + (degrees < 0 ? "W" : "E");
}

// `picked(channel, bucket)` tells the buckets in the pick; null for none.
function set_track_pick(picked) {
  track_state.picked = picked;
  draw_track();
}

// Marks the moment `t` (ms since the log's start) on the track; null
// takes the mark away.
function set_track_moment(t) {
  if (t === track_state.moment) return;
  track_state.moment = t;
  draw_track();
}

// Where the boat was at time t: between the positions before and after it.
function position_at(t) {
  const path = track_state.path;
  if (path.length === 0 || t < path[0].t || t > path[path.length - 1].t) return null;
  let lo = 0;
  let hi = path.length - 1;
  while (hi - lo > 1) {
    const mid = (lo + hi) >> 1;
    if (path[mid].t <= t) lo = mid; else hi = mid;
  }
  const p = path[lo];
  const q = path[hi];
  const share = q.t > p.t ? Math.min(1, Math.max(0, (t - p.t) / (q.t - p.t))) : 0;
  return { x: p.x + share * (q.x - p.x), y: p.y + share * (q.y - p.y) };
}

// A round length of 1, 2 or 5 times a power of ten, at most `metres`.
function scale_bar_length(metres) {
  const power = Math.pow(10, Math.floor(Math.log10(metres)));
  return [5, 2, 1].map((m) => m * power).find((m) => m <= metres) || power;
}

function draw_track() {
  const canvas = track_state.canvas;
  if (!canvas) return;
  const width = canvas.clientWidth;
  const height = canvas.clientHeight;
  const ratio = window.devicePixelRatio || 1;
  canvas.width = Math.round(width * ratio);
  canvas.height = Math.round(height * ratio);
  const g = canvas.getContext("2d");
  g.setTransform(ratio, 0, 0, ratio, 0, 0);
  g.clearRect(0, 0, width, height);

  // One scale for both axes, the track centred in the room left by the
  // labels; a track that stays in one place is drawn at a metre a pixel.
  const e = track_state.extent;
  const room_w = Math.max(10, width - TRACK_MARGIN.left - TRACK_MARGIN.right);
  const room_h = Math.max(10, height - TRACK_MARGIN.top - TRACK_MARGIN.bottom);
  const span_x = e.east - e.west;
  const span_y = e.north - e.south;
  const scale = span_x > 0 || span_y > 0
      ? Math.min(span_x > 0 ? room_w / span_x : Infinity, span_y > 0 ? room_h / span_y : Infinity) : 1;
  const centre_x = TRACK_MARGIN.left + room_w / 2;
  const centre_y = TRACK_MARGIN.top + room_h / 2;
  const mid_x = (e.west + e.east) / 2;
  const mid_y = (e.south + e.north) / 2;
  const px = (x) => centre_x + (x - mid_x) * scale;
  const py = (y) => centre_y - (y - mid_y) * scale;

  // The box whose corners the degrees name.
  const box = { left: px(e.west), right: px(e.east), top: py(e.north), bottom: py(e.south) };
  g.strokeStyle = TRACK_COLOURS.box;
  g.setLineDash([3, 3]);
  g.lineWidth = 1;
  g.strokeRect(Math.round(box.left) + 0.5, Math.round(box.top) + 0.5,
               Math.round(box.right - box.left), Math.round(box.bottom - box.top));
  g.setLineDash([]);
  g.font = "11px system-ui, sans-serif";
  g.fillStyle = TRACK_COLOURS.text;
  const corners = {
    north_west: latitude_label(e.north_degrees) + " " + longitude_label(e.west_degrees),
    north_east: latitude_label(e.north_degrees) + " " + longitude_label(e.east_degrees),
    south_west: latitude_label(e.south_degrees) + " " + longitude_label(e.west_degrees),
    south_east: latitude_label(e.south_degrees) + " " + longitude_label(e.east_degrees),
  };
  g.textBaseline = "bottom";
  g.textAlign = "left";
  g.fillText(corners.north_west, TRACK_MARGIN.left, box.top - 4);
  g.textAlign = "right";
  g.fillText(corners.north_east, width - TRACK_MARGIN.right, box.top - 4);
  g.textBaseline = "top";
  g.textAlign = "left";
  g.fillText(corners.south_west, TRACK_MARGIN.left, box.bottom + 4);
  g.textAlign = "right";
  g.fillText(corners.south_east, width - TRACK_MARGIN.right, box.bottom + 4);

  // The path, then the picked part of each channel over it.
  const path = track_state.path;
  g.lineJoin = "round";
  g.lineCap = "round";
  g.strokeStyle = TRACK_COLOURS.path;
  g.lineWidth = 2;
  g.beginPath();
  path.forEach((p, i) => (i === 0 ? g.moveTo(px(p.x), py(p.y)) : g.lineTo(px(p.x), py(p.y))));
  g.stroke();
  const picked = [];
  if (track_state.picked) {
    g.strokeStyle = TRACK_COLOURS.pick;
    g.lineWidth = 5;
    for (const c of track_state.channels) {
      let drawing = false;
      g.beginPath();
      for (const p of c.points) {
        if (!track_state.picked(c.channel, p.bucket)) {
          drawing = false;
          continue;
        }
        picked.push({ t: p.t, x: px(p.x), y: py(p.y) });
        if (drawing) {
          g.lineTo(px(p.x), py(p.y));
        } else {
          g.moveTo(px(p.x), py(p.y));
          g.lineTo(px(p.x), py(p.y));
        }
        drawing = true;
      }
      g.stroke();
    }
  }

  // Start and end, and the moment under the pointer.
  const dot = (x, y, radius, colour) => {
    g.fillStyle = colour;
    g.beginPath();
    g.arc(x, y, radius, 0, 2 * Math.PI);
    g.fill();
  };
  const first = path[0];
  const last = path[path.length - 1];
  dot(px(last.x), py(last.y), 6, TRACK_COLOURS.end);
  dot(px(first.x), py(first.y), 6, TRACK_COLOURS.start);
  let moment = null;
  if (track_state.moment !== null) {
    const at = position_at(track_state.moment);
    if (at) {
      moment = { t: track_state.moment, x: px(at.x), y: py(at.y) };
      g.strokeStyle = TRACK_COLOURS.moment;
      g.lineWidth = 2;
      g.beginPath();
      g.arc(moment.x, moment.y, 7, 0, 2 * Math.PI);
      g.stroke();
      dot(moment.x, moment.y, 2.5, TRACK_COLOURS.moment);
    }
  }

  // The scale bar: about a quarter of the width, in metres on the ground.
  const ground = Math.cos((e.south_degrees + e.north_degrees) / 2 * Math.PI / 180);
  const metres = scale_bar_length((room_w / 4) / scale * ground);
  const bar = metres / ground * scale;
  const bar_y = height - 14;
  g.strokeStyle = TRACK_COLOURS.text;
  g.lineWidth = 2;
  g.beginPath();
  g.moveTo(TRACK_MARGIN.left, bar_y - 5); g.lineTo(TRACK_MARGIN.left, bar_y);
  g.lineTo(TRACK_MARGIN.left + bar, bar_y); g.lineTo(TRACK_MARGIN.left + bar, bar_y - 5);
  g.stroke();
  g.fillStyle = TRACK_COLOURS.text;
  g.textAlign = "left";
  g.textBaseline = "middle";
  const bar_label = metres >= 1000 ? metres / 1000 + " km" : metres + " m";
  g.fillText(bar_label, TRACK_MARGIN.left + bar + 6, bar_y - 2);
  // The key to the marks, at the right of the scale bar's row.
  g.textAlign = "right";
  g.fillText("start", width - TRACK_MARGIN.right - 50, bar_y - 2);
  dot(width - TRACK_MARGIN.right - 82, bar_y - 2, 5, TRACK_COLOURS.start);
  g.fillText("end", width - TRACK_MARGIN.right, bar_y - 2);
  dot(width - TRACK_MARGIN.right - 28, bar_y - 2, 5, TRACK_COLOURS.end);

  track_state.drawn = {
    scale, corners, box, scale_bar: { metres, pixels: bar, label: bar_label },
    start: { x: px(first.x), y: py(first.y) }, end: { x: px(last.x), y: py(last.y) },
    picked, moment,
  };
}

window.addEventListener("resize", () => draw_track());
