// The zp5 core in a worker (zp5-core.js defines zp5CoreWorker, the module's
// glue and worker.js in one function, started as a worker from a Blob so
// that the page also works opened as a local file). One run at a time: a
// run of older text still going is stopped by starting a new worker, a run
// waiting is dropped.

// A piece of text is a node of the editor's document tree of at most
// PIECE_CHARS characters, or a single line; a task posts pieces until it has
// posted TASK_CHARS characters.
const PIECE_CHARS = 256 * 1024;
const TASK_CHARS = 1024 * 1024;

function piecesOf(doc) {
  if (!doc.children || doc.length <= PIECE_CHARS) {
    return [doc];
  }
  return doc.children.flatMap(piecesOf);
}

export class Core {
  /** `hooks`: {ready(codes), result(message, run), failed(text), posted(size)};
   * a run is {bytes, doc, lineEnd}: the bytes it runs over (null: those of
   * the text, which the worker encodes) and the text they are of. */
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
    if (run.bytes) {
      this.hooks.posted(run.bytes.length);
      const copy = run.bytes.slice();
      this.worker.postMessage({ id, bytes: copy.buffer }, [copy.buffer]);
    } else {
      this.hooks.posted(run.doc.length);
      this.postText(id, piecesOf(run.doc), 0, run.lineEnd);
    }
  }

  // The text goes in pieces of whole lines, a few a task, so that no task
  // of the page makes or copies a string of the whole text (10 MB took
  // 60 to 90 ms); the worker joins them. A newer run stops the posting.
  postText(id, pieces, first, lineEnd) {
    if (id !== this.runId) {
      return;
    }
    let i = first;
    for (let chars = 0; i < pieces.length && chars < TASK_CHARS; ++i) {
      chars += pieces[i].length;
      this.worker.postMessage({ id, piece: pieces[i].toString(), last: i === pieces.length - 1,
                                lineEnd });
    }
    if (i < pieces.length) {
      setTimeout(() => this.postText(id, pieces, i, lineEnd), 0);
    }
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
    run.bytes = message.ini;
    this.hooks.result(message, run);
  }
}
