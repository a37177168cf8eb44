#!/usr/bin/python3
"""Zips FOLDER into ZIP, the folder's name as the zip's top folder, the same bytes for the same files:
entries in sorted order, each dated SOURCE_DATE_EPOCH (from the environment, as UTC), with fixed permissions.

    SOURCE_DATE_EPOCH=SECONDS zip-folder.py FOLDER ZIP
"""

import os
import sys
import time
import zipfile


def entry(name, moment, is_folder):
    info = zipfile.ZipInfo(name + ("/" if is_folder else ""), date_time=moment)
    info.create_system = 3  # Unix, whose permissions the entry carries
    info.external_attr = ((0o40755 if is_folder else 0o100644) << 16) | (0x10 if is_folder else 0)
    info.compress_type = zipfile.ZIP_STORED if is_folder else zipfile.ZIP_DEFLATED
    return info


def main():
    if len(sys.argv) != 3 or not os.environ.get("SOURCE_DATE_EPOCH", "").isdigit():
        raise SystemExit(__doc__)
    folder, target = os.path.abspath(sys.argv[1]), sys.argv[2]
    moment = tuple(time.gmtime(int(os.environ["SOURCE_DATE_EPOCH"]))[:6])
    paths = []
    for base, folders, files in os.walk(folder):
        relative = os.path.relpath(base, os.path.dirname(folder))
        paths.append((relative, True))
        paths += [(os.path.join(relative, name), False) for name in files]
    with zipfile.ZipFile(target, "w") as archive:
        for relative, is_folder in sorted(paths):
            name = relative.replace(os.sep, "/")
            if is_folder:
                archive.writestr(entry(name, moment, True), b"")
            else:
                with open(os.path.join(os.path.dirname(folder), relative), "rb") as source:
                    archive.writestr(entry(name, moment, False), source.read(), compresslevel=9)


if __name__ == "__main__":
    main()
