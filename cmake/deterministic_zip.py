#!/usr/bin/env python3
"""Packs the files under a folder into a ZIP archive that depends on nothing
but their names, bytes and modes: members in name order, every time the one
given (seconds since 1970, written as UTC), no owner, no extra fields.

    deterministic_zip.py <archive.zip> <folder> <seconds>
"""
import os
import sys
import time
import zipfile


def main():
    archive, folder, seconds = sys.argv[1], sys.argv[2], int(sys.argv[3])
    date_time = time.gmtime(seconds)[:6]
    members = []
    for root, _dirs, files in os.walk(folder):
        for name in files:
            path = os.path.join(root, name)
            members.append(os.path.relpath(path, folder).replace(os.sep, "/"))
    with zipfile.ZipFile(archive, "w") as out:
        for name in sorted(members):
            path = os.path.join(folder, name)
            info = zipfile.ZipInfo(name, date_time)
            info.create_system = 3  # Unix, so that the mode below counts
            info.external_attr = (os.stat(path).st_mode & 0o777 | 0o100000) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as data:
                out.writestr(info, data.read(), compresslevel=9)


if __name__ == "__main__":
    main()
