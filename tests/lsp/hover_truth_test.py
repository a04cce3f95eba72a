#!/usr/bin/env python3
"""The language server's hover against the real zp5: for every end-to-end
case (laid out as the e2e tests lay it out) and a few configurations of its
own, the server opens the file as an editor shows it and hovers over every
line; then the real zp5 runs in the same folder. The hover of line 1 must
state zp5's exit status and the file it writes (or that it writes nothing),
and the hover of the "maxZP5=" and "minZP5=" lines that count must give the
values zp5's header comment records. Each diagnostic's link, where the
build made the HTML manual, names that manual's entry of its code.

Usage: hover_truth_test.py ZP5 ZP5_CHECK CMAKE E2E_FOLDER (tests/e2e); prints one line
per configuration and exits 1 when one disagrees."""
import os
import re
import shutil
import subprocess
import sys
import tempfile

from lsp_framing import frame, read_messages

# Configurations of the test's own: {name: bytes on disk}. An editor shows
# them decoded, a byte order mark dropped.
OWN = {
    "max-without-min": b"OutFile=pwm.c\nmaxZP5=2\n",
    "bom-on-disk": b"\xef\xbb\xbfOutFile=t.c\nmaxZP5=100\nminZP5=0\n",
    "bom-before-comment": b"\xef\xbb\xbf; table\nOutFile=t.c\nmaxZP5=100\nminZP5=0\n",
    "comma-and-replaced-max": b"OutFile=t.c\nmaxZP5=9\nmaxZP5=2,5\nminZP5=-1e1\nCString=x\n",
    "utf16-on-disk": "OutFile=t.c\nmaxZP5=4\nminZP5=0\n".encode("utf-16"),
}


def editor_text(data):
    """The text an editor shows of `data`: UTF-16 and a byte order mark
    decoded away, bytes that are no UTF-8 as U+FFFD."""
    if data[:2] in (b"\xff\xfe", b"\xfe\xff"):
        return data.decode("utf-16", errors="replace")
    return data.decode("utf-8-sig", errors="replace")


def lay_out(cmake, case, work):
    """The case's folder as the e2e tests lay it out; the reason it is
    skipped here, or None."""
    if os.path.exists(os.path.join(case, "check-skip")):
        return open(os.path.join(case, "check-skip")).readline().strip()
    if not os.path.isfile(os.path.join(case, "zp5.ini")):
        return "no zp5.ini to open"
    script = work + ".cmake"
    with open(script, "w") as f:
        f.write('include("%s")\nif(e2e_skip_reason)\n  message("SKIP: ${e2e_skip_reason}")\n'
                'endif()\n' % os.path.join(E2E, "lay_out_case.cmake"))
    done = subprocess.run([cmake, "-DCASE=" + case, "-DWORK=" + work, "-P", script],
                          capture_output=True, text=True)
    if done.returncode != 0:
        raise RuntimeError(done.stderr)
    found = re.search(r"SKIP: (.*)", done.stderr)
    return found.group(1) if found else None


def snapshot(folder):
    entries = {}
    for name in os.listdir(folder):
        path = os.path.join(folder, name)
        stat = os.lstat(path)
        entries[name] = (stat.st_mtime_ns, stat.st_size, stat.st_ino)
    return entries


def check(name, work, lines, hovers, status, before, after, header):
    """The disagreements of one configuration's hovers with zp5's run."""
    problems = []
    first = hovers[0] or ""
    said = re.search(r"exit status (\d+)", first)
    if not said or int(said.group(1)) != status:
        problems.append("line 1 says %r; zp5 exits %d" % (first, status))
    written = sorted(n for n in after if n != "zp5.ini" and after[n] != before.get(n))
    writes = re.search(r"zp5 writes (nothing|.*?): ", first)
    if not writes:
        problems.append("line 1 says nothing of the output: %r" % first)
    elif writes.group(1) == "nothing":
        if written:
            problems.append("line 1 says zp5 writes nothing; it wrote %s" % written)
    elif "\ufffd" not in writes.group(1):  # a name that is no UTF-8 is not compared
        out = os.path.normpath(os.path.join(work, writes.group(1)))
        target = os.path.relpath(os.path.realpath(out), os.path.realpath(work))
        if target not in written and os.path.basename(out) not in written:
            problems.append("line 1 says zp5 writes %s; it wrote %s" % (writes.group(1), written))
    for number, (line, hover) in enumerate(zip(lines, hovers), 1):
        for key in ("maxZP5", "minZP5"):
            counts = re.match(key + r" reads as (\S+): the (upper|lower) end", hover or "")
            if line.startswith(key + "=") and counts and header is not None:
                if header.get(key) != counts.group(1):
                    problems.append("line %d says %s reads as %s; zp5's header has %s"
                                    % (number, key, counts.group(1), header.get(key)))
            if line.startswith(key + "=") and hover and "line 0" in hover:
                problems.append("line %d names a line 0: %r" % (number, hover))
    return problems


def main(scratch):
    global E2E
    zp5, zp5_check, cmake, E2E = sys.argv[1:5]
    cases_folder = os.path.join(E2E, "cases")
    configurations = []  # (name, folder)
    for case in sorted(os.listdir(cases_folder)):
        work = os.path.join(scratch, case)
        reason = lay_out(cmake, os.path.join(cases_folder, case), work)
        if reason:
            print("skip %s: %s" % (case, reason))
            continue
        configurations.append((case, work))
    for name, data in OWN.items():
        work = os.path.join(scratch, name)
        os.mkdir(work)
        with open(os.path.join(work, "zp5.ini"), "wb") as f:
            f.write(data)
        configurations.append((name, work))

    # One server for all of them; each line hovered at its first column.
    messages = [frame({"jsonrpc": "2.0", "id": 1, "method": "initialize",
                       "params": {"capabilities": {}}}),
                frame({"jsonrpc": "2.0", "method": "initialized", "params": {}})]
    texts = {}
    next_id = 2
    asked = {}  # id -> (name, line)
    for name, work in configurations:
        with open(os.path.join(work, "zp5.ini"), "rb") as f:
            text = editor_text(f.read())
        texts[name] = text
        uri = "file://" + os.path.join(work, "zp5.ini")
        messages.append(frame({"jsonrpc": "2.0", "method": "textDocument/didOpen", "params": {
            "textDocument": {"uri": uri, "languageId": "ini", "version": 1, "text": text}}}))
        for line in range(max(1, len(text.split("\n")))):
            messages.append(frame({"jsonrpc": "2.0", "id": next_id, "method": "textDocument/hover",
                                   "params": {"textDocument": {"uri": uri},
                                              "position": {"line": line, "character": 0}}}))
            asked[next_id] = (name, line)
            next_id += 1
    messages.append(frame({"jsonrpc": "2.0", "id": 0, "method": "shutdown"}))
    messages.append(frame({"jsonrpc": "2.0", "method": "exit"}))
    served = subprocess.run([zp5_check, "--lsp"], input=b"".join(messages),
                            capture_output=True, timeout=60)
    hovers = {name: {} for name, _ in configurations}
    failed = 0
    manuals = {}
    for message in read_messages(served.stdout):
        for d in message.get("params", {}).get("diagnostics", []):
            href = d.get("codeDescription", {}).get("href", "")
            path, _, anchor = href.partition("#")
            if not href:
                continue
            if path not in manuals:
                manuals[path] = open(path[len("file://"):], encoding="utf-8").read() \
                    if path.startswith("file://") and os.path.exists(path[len("file://"):]) else ""
            if anchor != d["code"] or ('id="%s"' % anchor) not in manuals[path]:
                print("FAIL the link %s names no entry of %s" % (href, d["code"]))
                failed += 1
        if message.get("id") in asked:
            name, line = asked[message["id"]]
            result = message.get("result")
            hovers[name][line] = result["contents"]["value"] if result else None

    for name, work in configurations:
        before = snapshot(work)
        run = subprocess.run([zp5], cwd=work, capture_output=True, timeout=20)
        after = snapshot(work)
        header = None
        if run.returncode == 0 or b"Domain" in run.stderr:
            # the header comment of the file written: "/*\tmaxZP5=V\n\tminZP5=V */"
            for entry in after:
                path = os.path.join(work, entry)
                if entry != "zp5.ini" and after[entry] != before.get(entry) and os.path.isfile(path):
                    found = re.search(rb"/\*\tmaxZP5=(\S+)\n\tminZP5=(\S+) \*/",
                                      open(path, "rb").read())
                    if found:
                        header = {"maxZP5": found.group(1).decode(),
                                  "minZP5": found.group(2).decode()}
        lines = texts[name].split("\n")
        said = [hovers[name].get(i) for i in range(len(lines))]
        problems = check(name, work, lines, said, run.returncode, before, after, header)
        print("%s %s: status %d" % ("FAIL" if problems else "ok", name, run.returncode))
        for problem in problems:
            print("    " + problem)
        failed += bool(problems)
    print("%d of %d configurations disagree; links to %s" % (failed, len(configurations),
                                                             sorted(manuals) or "no manual"))
    return 1 if failed else 0


if __name__ == "__main__":
    SCRATCH = tempfile.mkdtemp(prefix="zp5-hover-")
    try:
        sys.exit(main(SCRATCH))
    finally:
        shutil.rmtree(SCRATCH, ignore_errors=True)
