// The zp5 core in a worker (zp5-core.js defines zp5CoreWorker, the module's
// glue and worker.js in one function, started as a worker from a Blob so
// that the page also works opened as a local file). One run at a time: a
// run of older text still going is stopped by starting a new worker, a run
// waiting is dropped.

export class Core {
  /** `hooks`: {ready(codes), result(message, run), failed(text), posted(size)};
   * a run is {bytes, doc}: the bytes it runs over and the text they are of. */
  constructor(hooks, stats) {
    this.hooks = hooks;
    this.stats = stats;  // counts for the tests: runsPosted, dropped, restarts
    this.url = URL.createObjectURL(new Blob(["(" + globalThis.zp5CoreWorker.toString() + ")()"],
                                            { type: "text/javascript" }));
    this.inFlight = 0;  // the id of the run the worker is on, or 0
    this.runId = 0;
    this.runs = new Map();  // run id -> the run
    this.timer = 0;
    this.start();
  }

  start() {
    this.worker = new Worker(this.url);
    this.worker.onmessage = (event) => this.received(event.data);
    this.worker.onerror = (event) => this.hooks.failed(event.message || "unknown error");
  }

  /** Runs what `runNow()` gives after `pause` ms. */
  request(runNow, pause) {
    clearTimeout(this.timer);
    this.stats.pending = true;
    this.timer = setTimeout(() => this.post(runNow()), pause);
  }

  post(run) {
    const id = ++this.runId;
    this.runs.set(id, run);
    if (this.inFlight !== 0) {
      // The worker cannot be interrupted mid-run: a new one takes over.
      this.worker.terminate();
      this.runs.delete(this.inFlight);
      this.stats.dropped += 1;
      this.stats.restarts += 1;
      this.start();
    }
    this.inFlight = id;
    this.stats.runsPosted += 1;
    this.hooks.posted(run.bytes.length);
    const copy = run.bytes.slice();
    this.worker.postMessage({ id, bytes: copy.buffer }, [copy.buffer]);
  }

  received(message) {
    if (message.ready) {
      this.hooks.ready(message.codes);
      return;
    }
    if (message.id === this.inFlight) {
      this.inFlight = 0;
    }
    if (message.id !== this.runId) {
      this.stats.dropped += 1;
      this.runs.delete(message.id);
      return;
    }
    this.stats.pending = false;
    const run = this.runs.get(message.id);
    this.runs = new Map();
    this.hooks.result(message, run);
  }
}
