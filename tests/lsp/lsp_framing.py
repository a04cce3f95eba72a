"""The language server's messages as its tests write and read them: JSON
bodies behind a Content-Length header."""

import json


def frame(message):
    body = json.dumps(message, ensure_ascii=False).encode()
    return b"Content-Length: %d\r\n\r\n" % len(body) + body


def read_messages(data):
    messages, at = [], 0
    while at < len(data):
        blank = data.index(b"\r\n\r\n", at)
        length = int(data[at:blank].split(b":")[1])
        messages.append(json.loads(data[blank + 4:blank + 4 + length]))
        at = blank + 4 + length
    return messages
