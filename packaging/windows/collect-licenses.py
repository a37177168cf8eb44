#!/usr/bin/python3
"""The licences of the Windows program's bundle, from the Qt build to the bundle's licenses folder.

    collect-licenses.py keep QT_SOURCE QT_BUILD LEGAL
        Run by build-qt-mingw.sh once Qt is built: keeps in LEGAL what the bundle's licences are made from later,
        since the source and the build go: the source's licence texts and third-party attributions with the files
        they name, Debian's copyright file and version of the source, the configuration summary, and every source
        file that really went into the build (ninja's record of each object's inputs).
    collect-licenses.py write FOLDER QT_PREFIX NOLVAR_LICENSE VERSION
        Writes the licences of everything FOLDER (the bundle, as cmake --install lays it out) holds into
        FOLDER/licenses. A third-party part of Qt is there when a file its attribution covers was compiled; the
        MinGW runtime's licences come from the Debian packages that ship its DLLs.

Qt's attribution files are read here alone.
"""

import json
import os
import pathlib
import re
import shutil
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


def attributions(source, leave_out=()):
    """Every third-party entry of Qt's source, with the folder its file sits in; none from the top folders named."""
    for path in sorted(source.rglob("qt_attribution.json")):
        if path.relative_to(source).parts[0] in leave_out:
            continue
        # Qt's attribution files hold line breaks inside strings, which strict JSON refuses.
        data = json.loads(path.read_text(encoding="utf-8"), strict=False)
        for entry in data if isinstance(data, list) else [data]:
            yield path.parent, entry


def licence_files(entry):
    """The names of an entry's licence texts, relative to its attribution file."""
    return words(entry.get("LicenseFiles")) or words(entry.get("LicenseFile"))


def covered(base, entry, source):
    """The source files or folders (relative to the source's root) an entry covers."""
    names = words(entry.get("Files")) or words(entry.get("Path"))
    targets = [base / name for name in names] if names else [base]
    return [str(target.resolve().relative_to(source.resolve())) for target in targets]


def windows_path(path, folder):
    return str(path.relative_to(folder)).replace("/", "\\")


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
        for name in licence_files(entry):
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


def keep(source, build, legal):
    """What the bundle's licences are made from, kept from Qt's source and build into `legal`."""
    source, build = source.resolve(), build.resolve()
    legal.mkdir(parents=True, exist_ok=True)
    changelog = source / "debian" / "changelog"
    version = subprocess.run(["dpkg-parsechangelog", "-l", str(changelog), "-S", "Version"], capture_output=True,
                             text=True, check=True).stdout.strip()
    write(legal / "debian-source-version", version)
    if (build / "config.summary").is_file():
        shutil.copy2(build / "config.summary", legal / "config.summary")

    deps = subprocess.run(["ninja", "-C", str(build), "-t", "deps"], capture_output=True, text=True,
                          check=True).stdout
    compiled = set()
    for line in deps.splitlines():
        if line.startswith("    "):
            path = pathlib.Path(os.path.realpath(build / line.strip()))
            if source in path.parents:
                compiled.add(str(path.relative_to(source)))
    write(legal / "compiled-files.txt", "\n".join(sorted(compiled)))

    leave_out = ("tests", "examples")
    wanted = {source / "debian" / "copyright"}
    for path in source.rglob("*"):
        parts = path.relative_to(source).parts
        if not path.is_file() or parts[0] in leave_out:
            continue
        name = path.name.lower()
        if parts[0] == "LICENSES" or "licen" in name or "copying" in name or name.startswith("notice"):
            wanted.add(path)
    for base, entry in attributions(source, leave_out):
        wanted.add(base / "qt_attribution.json")
        wanted.update((base / name).resolve() for name in licence_files(entry) if (base / name).is_file())
    for path in wanted:
        if path.is_file() and source in path.parents:
            target = legal / "source" / path.relative_to(source)
            target.parent.mkdir(parents=True, exist_ok=True)
            shutil.copy2(path, target)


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


def write_licences(folder, qt, nolvar_licence, version):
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

    # What the folder holds, as cmake --install laid it out: Qt's libraries and plugins, and the compiler's runtime.
    qt_dlls = [windows_path(p, folder) for p in sorted(folder.glob("Qt6*.dll")) + sorted(folder.glob("*/q*.dll"))]
    gcc_dlls = sorted(p.name for p in folder.glob("libgcc_s_*.dll")) + sorted(p.name for p in folder.glob("libstdc++*.dll"))
    pthread_dlls = sorted(p.name for p in folder.glob("libwinpthread*.dll"))
    if not qt_dlls or not gcc_dlls or not pthread_dlls:
        raise SystemExit(f"{folder} lacks Qt's libraries or the compiler's runtime: is it the installed bundle?")
    gcc_package, gcc_version = owning_package(pathlib.Path(compiler("-print-libgcc-file-name")).parent / gcc_dlls[0])
    gcc_copyright = pathlib.Path(f"/usr/share/doc/{gcc_package}/copyright").read_text(encoding="utf-8")
    write(out / "GCC-runtime" / "GPL-3.0.txt", pathlib.Path("/usr/share/common-licenses/GPL-3").read_text())
    write(out / "GCC-runtime" / "GCC-exception-3.1.txt", gcc_runtime_exception(gcc_copyright))

    pthread_dll = pathlib.Path(compiler("-print-file-name=" + pthread_dlls[0]))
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

Qt {qt_version} ({", ".join(qt_dlls)})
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

{", ".join(pthread_dlls)} is MinGW-w64's winpthreads, from Debian's package {mingw_package} {mingw_version}; its licences
are in winpthreads\\COPYING.txt.
"""
    write(out / "README.txt", readme)


def main():
    command, arguments = (sys.argv[1], sys.argv[2:]) if len(sys.argv) > 1 else ("", [])
    if command == "keep" and len(arguments) == 3:
        keep(*(pathlib.Path(a) for a in arguments))
    elif command == "write" and len(arguments) == 4:
        write_licences(pathlib.Path(arguments[0]), pathlib.Path(arguments[1]), arguments[2], arguments[3])
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main()
