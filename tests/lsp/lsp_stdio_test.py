#!/usr/bin/env python3
"""zp5-check --lsp as a process on pipes: a document of 100 MB and a change
of it within twice its size plus 8 MB of memory, thousands of changes in a
row, random bytes, a client that vanishes, and no file written.

Usage: lsp_stdio_test.py [--sanitized] ZP5_CHECK [CASE...]; prints one line
per case and exits 1 when one failed. --sanitized: the memory bounds are
shown, not held (a sanitizer's allocator keeps freed memory aside)."""
import os
import random
import subprocess
import sys
import tempfile
import threading
import time

from lsp_framing import frame, read_messages

MIB = 1 << 20
SANITIZED = False


def request(id_, method, params=None):
    return frame({"jsonrpc": "2.0", "id": id_, "method": method, "params": params or {}})


def notify(method, params=None):
    return frame({"jsonrpc": "2.0", "method": method, "params": params or {}})


INIT = request(1, "initialize", {"capabilities": {}}) + notify("initialized")


class Server:
    """The server, and its peak memory (VmHWM) read once it has answered
    "shutdown", before "exit"."""

    def __init__(self, exe, folder):
        self.process = subprocess.Popen([exe, "--lsp"], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, cwd=folder)
        self.output = b""
        self.shut_down = threading.Event()
        self.lock = threading.Lock()
        self.changed = threading.Condition(self.lock)
        self.reader = threading.Thread(target=self._read)
        self.reader.start()

    def _read(self):
        while True:
            chunk = self.process.stdout.read1(1 << 16)
            if not chunk:
                break
            with self.lock:
                self.output += chunk
                self.changed.notify_all()
            if b'"id":99' in self.output[-(len(chunk) + 16):]:
                self.shut_down.set()

    def wait_for_reply(self, id_, timeout=60):
        """Waits until the reply to request `id_` has come."""
        marker = b'"id":%d,' % id_
        with self.lock:
            return self.changed.wait_for(lambda: marker in self.output, timeout)

    def send(self, data):
        self.process.stdin.write(data)
        self.process.stdin.flush()

    def peak(self):
        with open("/proc/%d/status" % self.process.pid) as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) * 1024
        return 0

    def finish(self, timeout=300):
        """Shuts the server down; returns its status, peak and messages."""
        peak = 0
        try:
            self.send(request(99, "shutdown"))
            if self.shut_down.wait(timeout):
                peak = self.peak()
            self.send(notify("exit"))
            self.process.stdin.close()
        except BrokenPipeError:
            pass
        status = self.process.wait(timeout)
        self.reader.join(timeout)
        return status, peak, read_messages(self.output)

    def vanish(self, timeout=10):
        """Closes the input, as a client that died would."""
        self.process.stdin.close()
        status = self.process.wait(timeout)
        self.reader.join(timeout)
        return status


def document(folder, text, version=1):
    uri = "file://" + folder + "/zp5.ini"
    return uri, {"textDocument": {"uri": uri, "languageId": "ini", "version": version, "text": text}}


def big_text(size):
    line = "CString=/* a leader line of forty-odd bytes */\n"
    body = "OutFile=t.c\n" + line * (size // len(line)) + "maxZP5 = 100\nminZP5=0\n"
    return body


def case_big_document(exe, folder):
    """100 MB opened, then replaced whole by another 100 MB: the peak stays
    within twice the document plus 8 MB, and the finding is at its line."""
    text = big_text(100 * MIB)
    uri, opened = document(folder, text)
    server = Server(exe, folder)
    server.send(INIT + notify("textDocument/didOpen", opened))
    changed = text.replace("maxZP5 = 100", "maxZP5 = 200")
    server.send(notify("textDocument/didChange", {
        "textDocument": {"uri": uri, "version": 2}, "contentChanges": [{"text": changed}]}))
    status, peak, messages = server.finish()
    published = [m for m in messages if m.get("method") == "textDocument/publishDiagnostics"]
    lines = text.count("\n")
    near = [d for p in published for d in p["params"]["diagnostics"] if d["code"] == "near-key"]
    limit = 2 * len(text) + 8 * MIB
    ok = status == 0 and near and all(d["range"]["start"]["line"] == lines - 2 for d in near) \
        and (peak <= limit or SANITIZED)
    return ok, "status %d, %d publications, peak %.1f MiB for a %.1f MiB document (limit %.1f)" % (
        status, len(published), peak / MIB, len(text) / MIB, limit / MIB)


def case_many_changes(exe, folder):
    """5000 incremental changes in a row on a 1 MB document: the last state
    is the one checked, memory does not grow with the changes."""
    text = big_text(MIB)
    uri, opened = document(folder, text)
    server = Server(exe, folder)
    data = INIT + notify("textDocument/didOpen", opened)
    line = text.count("\n") - 2  # "maxZP5 = 100"
    for version in range(2, 5002):
        # Even versions delete the space before "=", odd ones type it again.
        end = 7 if version % 2 == 0 else 6
        change = {"range": {"start": {"line": line, "character": 6},
                            "end": {"line": line, "character": end}},
                  "text": "" if version % 2 == 0 else " "}
        data += notify("textDocument/didChange", {"textDocument": {"uri": uri, "version": version},
                                                  "contentChanges": [change]})
    server.send(data)
    status, peak, messages = server.finish()
    published = [m for m in messages if m.get("method") == "textDocument/publishDiagnostics"]
    last = published[-1]["params"] if published else {}
    codes = [d["code"] for d in last.get("diagnostics", [])]
    ok = status == 0 and last.get("version") == 5001 and "near-key" in codes \
        and (peak <= 2 * len(text) + 8 * MIB or SANITIZED)
    return ok, "status %d, %d publications for 5000 changes, last version %s, peak %.1f MiB" % (
        status, len(published), last.get("version"), peak / MIB)


def case_random_bytes(exe, folder):
    """Random bytes and broken frames: errors or silence, then a clean end."""
    rng = random.Random(27)
    data = INIT
    for _ in range(200):
        kind = rng.randrange(4)
        if kind == 0:
            data += bytes(rng.randrange(256) for _ in range(rng.randrange(200)))
        elif kind == 1:
            body = bytes(rng.randrange(256) for _ in range(rng.randrange(100)))
            data += b"Content-Length: %d\r\n\r\n" % len(body) + body
        elif kind == 2:
            data += b"Content-Length: %d\r\n\r\n" % rng.randrange(1000)
        else:
            data += b"\r\n\r\n"
    server = Server(exe, folder)
    server.send(data)
    start = time.monotonic()
    status = server.vanish(30)
    took = time.monotonic() - start
    return status in (0, 1) and took < 30, "status %d after %.2f s" % (status, took)


def case_client_vanishes(exe, folder):
    """The input ends in the middle of a message: exit status 1 at once."""
    uri, opened = document(folder, "OutFile=t.c\n")
    server = Server(exe, folder)
    server.send(INIT + notify("textDocument/didOpen", opened)[:-5])
    status = server.vanish()
    return status == 1, "status %d" % status


def case_document_folder(exe, folder):
    """The prediction looks in the document's folder: an output in a folder
    that is missing there is an error, until the folder is made."""
    sub = os.path.join(folder, "config")
    os.mkdir(sub)
    text = "OutFile=gen/t.c\nmaxZP5=100\nminZP5=0\n"
    uri, opened = document(sub, text)
    server = Server(exe, folder)  # run from elsewhere
    server.send(INIT + notify("textDocument/didOpen", opened)
                + request(2, "textDocument/hover", {"textDocument": {"uri": uri},
                                                    "position": {"line": 0, "character": 0}}))
    server.wait_for_reply(2)  # the diagnostics before it are out
    os.mkdir(os.path.join(sub, "gen"))
    server.send(notify("textDocument/didSave", {"textDocument": {"uri": uri}}))
    status, _, messages = server.finish()
    published = [[d["code"] for d in m["params"]["diagnostics"]] for m in messages
                 if m.get("method") == "textDocument/publishDiagnostics"]
    ok = status == 0 and len(published) == 2 and "outfile-not-created" in published[0] \
        and "outfile-not-created" not in published[1] and not os.listdir(os.path.join(sub, "gen"))
    os.rmdir(os.path.join(sub, "gen"))
    os.rmdir(sub)
    return ok, "codes before and after the folder is made: %s" % published


def case_huge_disk_file(exe, folder):
    """A document whose file on disk is a sparse 4 TiB file: the server reads
    it only as far as the document needs (twice its size and 64 KiB), so it
    answers at once, with the byte order mark the disk holds at its start."""
    path = os.path.join(folder, "zp5.ini")
    with open(path, "wb") as disk:
        disk.write(b"\xef\xbb\xbfOutFile=t.c\nmaxZP5=100\nminZP5=0\n")
        try:
            disk.truncate(4 << 40)
        except OSError:  # a file system that takes no file so large
            disk.truncate(4 << 30)
    uri, opened = document(folder, "OutFile=t.c\nmaxZP5=100\nminZP5=0\n")
    server = Server(exe, folder)
    start = time.monotonic()
    server.send(INIT + notify("textDocument/didOpen", opened)
                + request(2, "textDocument/hover", {"textDocument": {"uri": uri},
                                                    "position": {"line": 0, "character": 0}}))
    answered = server.wait_for_reply(2, timeout=20)
    took = time.monotonic() - start
    status, _, messages = server.finish()
    os.remove(path)
    codes = [d["code"] for m in messages if m.get("method") == "textDocument/publishDiagnostics"
             for d in m["params"]["diagnostics"]]
    ok = status == 0 and answered and took < 10 and "bom" in codes
    return ok, "answered after %.2f s, codes %s" % (took, codes)


def case_fifo_disk_file(exe, folder):
    """A document whose path on disk is a FIFO no program writes: the server
    never opens it to wait, and answers at once."""
    path = os.path.join(folder, "zp5.ini")
    os.mkfifo(path)
    uri, opened = document(folder, "OutFile=t.c\nmaxZP5=100\nminZP5=0\n")
    server = Server(exe, folder)
    start = time.monotonic()
    server.send(INIT + notify("textDocument/didOpen", opened)
                + notify("textDocument/didSave", {"textDocument": {"uri": uri}})
                + request(2, "textDocument/hover", {"textDocument": {"uri": uri},
                                                    "position": {"line": 0, "character": 0}}))
    answered = server.wait_for_reply(2, timeout=20)
    took = time.monotonic() - start
    status, _, _ = server.finish()
    os.remove(path)
    return status == 0 and answered and took < 10, "answered after %.2f s" % took


CASES = {"document-folder": case_document_folder, "big-document": case_big_document, "many-changes": case_many_changes,
         "random-bytes": case_random_bytes, "client-vanishes": case_client_vanishes,
         "huge-disk-file": case_huge_disk_file, "fifo-disk-file": case_fifo_disk_file}


def main():
    global SANITIZED
    args = sys.argv[1:]
    if args and args[0] == "--sanitized":
        SANITIZED = True
        args = args[1:]
    exe = os.path.abspath(args[0])
    names = args[1:] or list(CASES)
    failed = False
    with tempfile.TemporaryDirectory() as folder:
        for name in names:
            before = sorted(os.listdir(folder))
            ok, what = CASES[name](exe, folder)
            wrote = sorted(os.listdir(folder)) != before
            ok = ok and not wrote
            failed = failed or not ok
            print("%s %s: %s%s" % ("ok  " if ok else "FAIL", name, what,
                                   ", and a file was written" if wrote else ""), flush=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
