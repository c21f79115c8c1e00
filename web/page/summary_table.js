// The summary's figures as a table: one row per channel the tool reports,
// from the very numbers the library printed its summary from, and beside
// them the frames the channel has in the log and the time from its first
// frame to its last, since the log's start.
"use strict";

// `rows`: the library's summary, [{channel, name, sounds, dropped,
// min_depth_m, max_depth_m, zero_depth_count, min_speed, max_speed, shown,
// frames, first_ms, last_ms}] in the order the tool reports the channels;
// `shown` holds the depths and speeds as the tool prints them.
function fill_summary_table(tbody, rows) {
  tbody.replaceChildren();
  for (const row of rows) {
    const profiled = row.frames !== null;
    const tr = document.createElement("tr");
    const name = document.createElement("th");
    name.scope = "row";
    name.textContent = row.name;
    if (row.dropped) {
      const mark = document.createElement("span");
      mark.className = "dropped";
      mark.textContent = "to be dropped";
      name.append(mark);
    }
    tr.append(name);
    const shown = row.shown;
    for (const value of [profiled ? format_count(row.frames) : "—",
                         profiled ? format_clock(row.first_ms) : "—",
                         profiled ? format_clock(row.last_ms) : "—",
                         String(row.sounds), shown.min_depth_m, shown.max_depth_m,
                         String(row.zero_depth_count), shown.min_speed, shown.max_speed]) {
      const td = document.createElement("td");
      td.textContent = value;
      tr.append(td);
    }
    tbody.append(tr);
  }
}
