# The project's one version and who makes it, read by the program's build, the Windows checks' build and
# ./package: the packages, the AppStream metadata, the manual page and the Windows version resource all take
# them from here.
set(NOLVAR_VERSION 1.0.0)
# The day this version was released.
set(NOLVAR_RELEASE_DATE "2026-12-14")
# As the Windows version resource, the installers and the package metadata name the maker.
set(NOLVAR_VENDOR "The Nolvar developers")
# Windows writes versions in four parts.
set(NOLVAR_VERSION_QUAD "${NOLVAR_VERSION}.0")
