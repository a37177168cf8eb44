#!/usr/bin/python3
"""Writes the licences of everything the Windows program's folder bundles into FOLDER/licenses.

    collect-licenses.py FOLDER QT_PREFIX NOLVAR_LICENSE VERSION

Qt's part is found from what its build really compiled: build-qt-mingw.sh keeps, beside the Qt it installs, the
source's licence texts and third-party attributions and the list of every source file that went into the build.
A third-party part is bundled when a file it covers is on that list. The MinGW runtime's licences come from the
Debian packages that ship the DLLs in the folder.
"""

import json
import pathlib
import re
import subprocess
import sys


def write(path, text):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text.rstrip("\n") + "\n", encoding="utf-8")


def words(value):
    """An attribution's file list: a list, or names separated by blanks."""
    if not value:
        return []
    return value if isinstance(value, list) else value.split()


def attributions(source):
    """Every third-party entry of Qt's source, with the folder its file sits in."""
    for path in sorted(source.rglob("qt_attribution.json")):
        # Qt's attribution files hold line breaks inside strings, which strict JSON refuses.
        data = json.loads(path.read_text(encoding="utf-8"), strict=False)
        for entry in data if isinstance(data, list) else [data]:
            yield path.parent, entry


def covered(base, entry, source):
    """The source files or folders (relative to the source's root) an entry covers."""
    names = words(entry.get("Files")) or words(entry.get("Path"))
    targets = [base / name for name in names] if names else [base]
    return [str(target.resolve().relative_to(source.resolve())) for target in targets]


def compiled_in(paths, compiled):
    return any(f == p or f.startswith(p + "/") for p in paths for f in compiled)


def safe_name(text):
    return re.sub(r"[^A-Za-z0-9._-]+", "-", text).strip("-")


def qt_third_party(legal, out):
    source = legal / "source"
    compiled = set((legal / "compiled-files.txt").read_text(encoding="utf-8").split())
    parts = []
    for base, entry in attributions(source):
        if not compiled_in(covered(base, entry, source), compiled):
            continue
        texts = []
        for name in words(entry.get("LicenseFiles")) or words(entry.get("LicenseFile")):
            path = base / name
            if not path.is_file():
                raise SystemExit(f"{entry['Id']}: its licence file {name} was not kept with the Qt build")
            texts.append(path.read_text(encoding="utf-8", errors="replace"))
        # A part placed in the public domain names no licence file: its notice is what its attribution says.
        if not texts and entry.get("License", "").lower() != "public domain":
            raise SystemExit(f"{entry['Id']}: its attribution names no licence text")
        header = [entry["Name"]]
        if entry.get("Version"):
            header.append("Version: " + entry["Version"])
        header.append("Used in Qt: " + entry.get("QtUsage", ""))
        header.append("Copyright: " + re.sub(r"\s*\n\s*", "\n           ", entry.get("Copyright", "").strip()))
        header.append("Licence: " + entry.get("License", "") +
                      (" (" + entry["LicenseId"] + ")" if entry.get("LicenseId") else ""))
        write(out / (safe_name(entry["Id"]) + ".txt"), "\n".join(header) + "\n\n" + "\n\n".join(texts))
        parts.append(entry["Name"] + (" " + entry["Version"] if entry.get("Version") else ""))
    return sorted(set(parts))


def compiler(option):
    """What the MinGW-w64 compiler that built the program says of its runtime."""
    return subprocess.run(["x86_64-w64-mingw32-g++-posix", option], capture_output=True, text=True,
                          check=True).stdout.strip()


def owning_package(path):
    owner = subprocess.run(["dpkg", "-S", str(path.resolve())], capture_output=True, text=True, check=True)
    package = owner.stdout.split(":")[0]
    version = subprocess.run(["dpkg-query", "-W", "-f=${Version}", package], capture_output=True, text=True,
                             check=True).stdout
    return package, version


def gcc_runtime_exception(copyright_text):
    """The GCC Runtime Library Exception, as the GCC packages' copyright file quotes it."""
    lines = copyright_text.splitlines()
    start = next(i for i, line in enumerate(lines) if line.strip() == "GCC RUNTIME LIBRARY EXCEPTION")
    last_section = next(i for i in range(start, len(lines)) if lines[i].startswith("2. No Weakening"))
    end = next(i for i in range(last_section + 2, len(lines)) if not lines[i].strip())
    return "\n".join(lines[start:end])


def dep5_for(copyright_text, prefix, leave_out):
    """The stanzas of a machine-readable copyright file for files below `prefix`, and the licences they name."""
    stanzas = re.split(r"\n\s*\n", copyright_text)
    chosen, licences = [], {}
    for stanza in stanzas:
        files = re.search(r"^Files:((?:.*\n?)(?:[ \t].*\n?)*)", stanza, re.M)
        if files:
            names = files.group(1).split()
            if any(n.startswith(prefix) and not n.startswith(leave_out) for n in names):
                chosen.append(stanza)
        elif stanza.startswith("License:"):
            licences[stanza.splitlines()[0].split(":", 1)[1].strip()] = stanza
    needed = set()
    for stanza in chosen:
        licence = re.search(r"^License:\s*(.+)$", stanza, re.M).group(1).strip()
        for name in re.split(r"\s+(?:and|or)\s+", licence):
            needed.add(name)
    return "\n\n".join(chosen + [licences[n] for n in sorted(needed) if n in licences])


def main():
    if len(sys.argv) != 5:
        raise SystemExit("usage: collect-licenses.py FOLDER QT_PREFIX NOLVAR_LICENSE VERSION")
    folder, qt, nolvar_licence, version = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2]), sys.argv[3], sys.argv[4]
    legal = qt / "share" / "legal"
    if not (legal / "compiled-files.txt").is_file():
        raise SystemExit(f"{qt} keeps no record of its build's licences: build it again with build-qt-mingw.sh")
    out = folder / "licenses"
    write(out / "Nolvar.txt", pathlib.Path(nolvar_licence).read_text(encoding="utf-8"))

    qt_config = qt / "lib" / "cmake" / "Qt6" / "Qt6ConfigVersionImpl.cmake"
    qt_version = re.search(r'PACKAGE_VERSION "([^"]+)"', qt_config.read_text()).group(1)
    source_version = (legal / "debian-source-version").read_text().strip()
    for name in ("LGPL-3.0-only", "GPL-3.0-only"):
        write(out / "Qt" / (name + ".txt"), (legal / "source" / "LICENSES" / (name + ".txt")).read_text())
    if (legal / "config.summary").is_file():
        write(out / "Qt" / "configuration.txt", (legal / "config.summary").read_text())
    parts = qt_third_party(legal, out / "Qt" / "third-party")

    gcc_dlls = sorted(p.name for p in folder.glob("libgcc_s_*.dll")) + sorted(p.name for p in folder.glob("libstdc++*.dll"))
    gcc_package, gcc_version = owning_package(pathlib.Path(compiler("-print-libgcc-file-name")).parent / gcc_dlls[0])
    gcc_copyright = pathlib.Path(f"/usr/share/doc/{gcc_package}/copyright").read_text(encoding="utf-8")
    write(out / "GCC-runtime" / "GPL-3.0.txt", pathlib.Path("/usr/share/common-licenses/GPL-3").read_text())
    write(out / "GCC-runtime" / "GCC-exception-3.1.txt", gcc_runtime_exception(gcc_copyright))

    pthread_dll = pathlib.Path(compiler("-print-file-name=libwinpthread-1.dll"))
    mingw_package, mingw_version = owning_package(pthread_dll)
    mingw_copyright = pathlib.Path(f"/usr/share/doc/{mingw_package}/copyright").read_text(encoding="utf-8")
    winpthreads = dep5_for(mingw_copyright, "mingw-w64-libraries/winpthreads/",
                           "mingw-w64-libraries/winpthreads/tests")
    if not winpthreads:
        raise SystemExit(f"/usr/share/doc/{mingw_package}/copyright says nothing of winpthreads")
    write(out / "winpthreads" / "COPYING.txt", winpthreads)

    readme = f"""Licences of what this folder holds
===================================

Nolvar.exe is Nolvar {version}; its licence is in Nolvar.txt.

Qt {qt_version} (Qt6Core.dll, Qt6Gui.dll, Qt6Widgets.dll, platforms\\qwindows.dll, styles\\qwindowsvistastyle.dll)
is used under the GNU Lesser General Public License version 3 (Qt\\LGPL-3.0-only.txt), which builds on the GNU
General Public License version 3 (Qt\\GPL-3.0-only.txt). It was built unmodified, as shared libraries, for 64-bit
Windows with MinGW-w64 GCC, from Debian's source package qt6-base version {source_version}, which Debian's archive
keeps ("apt-get source qt6-base={source_version}" on Debian); Qt\\configuration.txt lists how it was configured.
You may replace these libraries with your own build of Qt {qt_version.rsplit('.', 1)[0]} for MinGW-w64.

Qt's build compiled these third-party parts into its libraries; the notice of each is in Qt\\third-party\\:
""" + "".join(f"  - {part}\n" for part in parts) + f"""
The GCC runtime ({", ".join(gcc_dlls)}) is under the GNU General Public License version 3
(GCC-runtime\\GPL-3.0.txt) with the GCC Runtime Library Exception version 3.1 (GCC-runtime\\GCC-exception-3.1.txt),
from Debian's package {gcc_package} {gcc_version}.

libwinpthread-1.dll is MinGW-w64's winpthreads, from Debian's package {mingw_package} {mingw_version}; its licences
are in winpthreads\\COPYING.txt.
"""
    write(out / "README.txt", readme)


if __name__ == "__main__":
    main()
