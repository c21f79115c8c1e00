// The page's side of the workers: starts them from the code inlined in the
// page (a file opened from disk may start no worker from a file), sends
// them requests and routes their answers. Each lane is one worker with a
// task of its own: "log" holds the open log's profile and answers at once,
// "plan", "zoom" and "save" run the jobs that read the whole log. Stopping
// a lane ends its worker at once, whatever it is doing; the next request
// starts a fresh one.
"use strict";

const worker_client = {
  lanes: new Map(),  // name -> {worker, pending: Map id -> {resolve, on_event}}
  next_id: 1,
};

function start_lane(name) {
  const source = new Blob([LOGTRIM_WORKER_SOURCE], { type: "text/javascript" });
  const url = URL.createObjectURL(source);
  const lane = { worker: new Worker(url), pending: new Map() };
  URL.revokeObjectURL(url);
  lane.worker.onmessage = (event) => {
    const message = event.data;
    const request = lane.pending.get(message.id);
    if (!request) return;
    if (message.type === "done" || message.type === "failed") {
      lane.pending.delete(message.id);
      request.resolve(message);
    } else if (request.on_event) {
      request.on_event(message);
    }
  };
  lane.worker.onerror = (event) => {
    event.preventDefault();
    for (const [id, request] of lane.pending) {
      request.resolve({ id, type: "failed", error: event.message || "The worker stopped." });
    }
    lane.pending.clear();
  };
  worker_client.lanes.set(name, lane);
  return lane;
}

// Sends `message` ({type, file, args, ...}) to the lane; resolves with the
// final answer ({type: "done", ...}, {type: "failed", error} or {type:
// "cancelled"}). `on_event` receives the answers before it (progress).
function lane_request(name, message, on_event) {
  const lane = worker_client.lanes.get(name) || start_lane(name);
  const id = worker_client.next_id++;
  return new Promise((resolve) => {
    lane.pending.set(id, { resolve, on_event });
    lane.worker.postMessage({ ...message, id });
  });
}

// Ends the lane's worker and what it was doing; its requests resolve as
// cancelled.
function stop_lane(name) {
  const lane = worker_client.lanes.get(name);
  if (!lane) return;
  lane.worker.terminate();
  worker_client.lanes.delete(name);
  for (const [id, request] of lane.pending) request.resolve({ id, type: "cancelled" });
  lane.pending.clear();
}
