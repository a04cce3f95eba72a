// The editor: CodeMirror 6 over the configuration's text, for files of any
// size (it lays out only the lines in view). Line numbers, the worst
// finding of each line in a gutter and behind the line, the listed findings
// under their text with their certain fixes as actions, undo, search, a
// light and a dark theme that follow the system's, and the keyboard alone
// (Tab leaves the editor; Ctrl-F searches, Ctrl-Z undoes, F8 goes to the
// next finding).
import { Compartment, EditorState, RangeSetBuilder, StateEffect, StateField,
         Text } from "@codemirror/state";
import { Decoration, EditorView, GutterMarker, ViewPlugin, drawSelection, gutter,
         highlightActiveLine, highlightActiveLineGutter, highlightSpecialChars, keymap,
         lineNumbers } from "@codemirror/view";
import { defaultKeymap, history, historyKeymap } from "@codemirror/commands";
import { highlightSelectionMatches, search, searchKeymap } from "@codemirror/search";
import { lintKeymap, setDiagnostics } from "@codemirror/lint";

export const SEVERITY = ["", "note", "warning", "error"];  // a line's rank is its worst finding's

// The rank of each line's worst finding (index: line from 1), from the last run.
const setRanks = StateEffect.define();
const ranksField = StateField.define({
  create: () => new Uint8Array(0),
  update: (ranks, tr) => {
    for (const e of tr.effects) {
      if (e.is(setRanks)) {
        return e.value;
      }
    }
    return ranks;
  },
});

class RankMarker extends GutterMarker {
  constructor(rank, line) {
    super();
    this.rank = rank;
    this.line = line;
  }

  eq(other) {
    return other.rank === this.rank && other.line === this.line;
  }

  toDOM() {
    const mark = document.createElement("span");
    mark.className = "mark " + SEVERITY[this.rank];
    mark.dataset.line = String(this.line);
    mark.textContent = "\u25cf";
    return mark;
  }
}

const ranksChanged = (update) =>
  update.transactions.some((tr) => tr.effects.some((e) => e.is(setRanks)));

const marksGutter = gutter({
  class: "cm-zp5-marks",
  lineMarker(view, block) {
    const line = view.state.doc.lineAt(block.from).number;
    const rank = view.state.field(ranksField)[line] || 0;
    return rank ? new RankMarker(rank, line) : null;
  },
  lineMarkerChange: ranksChanged,
  initialSpacer: () => new RankMarker(3, 0),
});

const lineClasses = SEVERITY.map((s) => s && Decoration.line({ class: "cm-zp5-line " + s }));

// The marked lines' backgrounds, for the lines in view only.
const marksBehind = ViewPlugin.fromClass(class {
  constructor(view) {
    this.decorations = this.draw(view);
  }

  update(update) {
    if (update.docChanged || update.viewportChanged || ranksChanged(update)) {
      this.decorations = this.draw(update.view);
    }
  }

  draw(view) {
    const ranks = view.state.field(ranksField);
    const built = new RangeSetBuilder();
    const doc = view.state.doc;
    for (const { from, to } of view.visibleRanges) {
      for (let n = doc.lineAt(from).number, end = doc.lineAt(to).number; n <= end; ++n) {
        if (ranks[n]) {
          const line = doc.line(n);
          built.add(line.from, line.from, lineClasses[ranks[n]]);
        }
      }
    }
    return built.finish();
  }
}, { decorations: (plugin) => plugin.decorations });

const colours = (dark) => EditorView.theme({
  "&": { color: "var(--fg)", backgroundColor: "var(--bg)", height: "100%" },
  ".cm-content": { caretColor: "var(--fg)", fontFamily: "var(--mono)" },
  ".cm-gutters": { backgroundColor: "var(--panel)", color: "var(--muted)",
                   borderRight: "1px solid var(--line)" },
  ".cm-activeLine": { backgroundColor: dark ? "#ffffff0a" : "#0000000a" },
  ".cm-activeLineGutter": { backgroundColor: dark ? "#ffffff14" : "#00000010" },
}, { dark });

const scheme = matchMedia("(prefers-color-scheme: dark)");

// A text is made into the editor's document in steps of about this many
// characters, a task each: splitting 10 MB of short lines at once took
// Chromium 250 to 440 ms.
const STEP_CHARS = 512 * 1024;
const nextTask = () => new Promise((resolve) => setTimeout(resolve, 0));

export class Editor {
  /** `changed(update)` is called for each change of the text. */
  constructor(parent, changed) {
    this.theme = new Compartment();
    this.editable = new Compartment();
    this.changed = changed;
    this.loading = 0;
    this.extensions = [
      lineNumbers(),
      marksGutter,
      highlightActiveLineGutter(),
      highlightSpecialChars(),
      history(),
      drawSelection(),
      highlightActiveLine(),
      highlightSelectionMatches(),
      search({ top: true }),
      marksBehind,
      ranksField,
      // Only LF breaks a line, as for zp5: a CR alone stays in its line, shown.
      EditorState.lineSeparator.of("\n"),
      // Pasted CR LF lines come in as lines; the line ends are chosen beside.
      EditorView.clipboardInputFilter.of((t) => t.replace(/\r\n/g, "\n")),
      // A name for the text, and a place in the tab order that tools see
      // (the element is editable, which makes it focusable anyway).
      EditorView.contentAttributes.of({ "aria-label": "zp5.ini", id: "ini", tabindex: "0",
                                        "aria-describedby": "diagnostics-summary",
                                        spellcheck: "false", autocapitalize: "off",
                                        autocorrect: "off" }),
      // CodeMirror writes its rules into one <style> element of the page:
      // the page's policy lets an element with this nonce in, and no other.
      EditorView.cspNonce.of("zp5-editor"),
      keymap.of([...defaultKeymap, ...historyKeymap, ...searchKeymap, ...lintKeymap]),
      this.theme.of(colours(scheme.matches)),
      EditorView.updateListener.of((update) => {
        if (update.docChanged) {
          this.changed(update);
        }
      }),
    ];
    this.view = new EditorView({ parent, state: this.stateOf("", false) });
    scheme.addEventListener("change", () => this.view.dispatch({
      effects: this.theme.reconfigure(colours(scheme.matches)) }));
  }

  stateOf(text, readOnly) {
    return EditorState.create({ doc: text, extensions: [
      this.extensions, this.editable.of(readOnly ? EditorState.readOnly.of(true) : [])] });
  }

  /** A new text, with no history: what is loaded replaces what was there.
   * Resolves to false when a later setText came first. */
  async setText(text, readOnly) {
    const token = ++this.loading;
    let doc = null;
    for (let start = 0; start <= text.length;) {
      let end = Math.min(text.length, start + STEP_CHARS);
      if (end < text.length) {
        const lineBreak = text.indexOf("\n", end);
        end = lineBreak === -1 ? text.length : lineBreak;
      }
      const lines = text.slice(start, end).split("\n");
      // A step after the first begins after a line break.
      doc = doc === null ? Text.of(lines) : doc.append(Text.of(["", ...lines]));
      start = end + 1;
      if (start <= text.length) {
        await nextTask();
        if (token !== this.loading) {
          return false;
        }
      }
    }
    this.view.setState(this.stateOf(doc, readOnly));
    return true;
  }

  get doc() {
    return this.view.state.doc;
  }

  /** The marks of the last run: `ranks` a line's worst finding, `listed`
   * the findings shown under their text ({from, to, severity, message,
   * actions}). */
  showFindings(ranks, listed) {
    this.view.dispatch(setDiagnostics(this.view.state, listed),
                       { effects: setRanks.of(ranks) });
  }

  /** Selects line `line` (from 1), in view, with the focus. */
  goToLine(line) {
    const doc = this.view.state.doc;
    const at = doc.line(Math.min(Math.max(1, line), doc.lines));
    this.view.dispatch({ selection: { anchor: at.from, head: at.to },
                         effects: EditorView.scrollIntoView(at.from, { y: "center" }) });
    this.view.focus();
  }

  /** Changes the text as one undoable step ({from, to, insert} each). */
  change(changes, userEvent) {
    this.view.dispatch({ changes, userEvent, scrollIntoView: false });
  }
}
