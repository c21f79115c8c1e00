// Numbers as the page shows them to a person: sizes in bytes and counts.
"use strict";

function format_bytes(bytes) {
  const units = ["bytes", "KiB", "MiB", "GiB", "TiB"];
  let value = bytes;
  let unit = 0;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    unit++;
  }
  const shown = unit === 0 ? String(value) : value.toFixed(1);
  return shown + " " + units[unit];
}

// Whole numbers with a comma between thousands (12,345). Written out:
// the browser's own formatting loads its locale data on first use, which
// the opening of a log would wait for.
function format_count(count) {
  const digits = String(Math.abs(Math.round(Number(count))));
  return (count < 0 ? "-" : "") + digits.replace(/\B(?=(\d{3})+(?!\d))/g, ",");
}

// Milliseconds as h:mm:ss; with `fraction`, the milliseconds of a moment
// between whole seconds follow after a point (0:01:05.25).
function format_clock(ms, fraction) {
  const seconds = Math.floor(ms / 1000);
  const two = (n) => String(n).padStart(2, "0");
  let text = Math.floor(seconds / 3600) + ":" + two(Math.floor(seconds / 60) % 60) + ":" +
      two(seconds % 60);
  const rest = Math.round(ms - seconds * 1000);
  if (fraction && rest > 0) text += "." + String(rest).padStart(3, "0").replace(/0+$/, "");
  return text;
}
