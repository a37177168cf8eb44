# The project's settings, one place for all: the program's build, the Windows checks' build, ./package and the
# Windows build read them. The packages, the AppStream metadata, the desktop entry, the manual page and the Windows
# version resource and installer all take them from here.
#
# From a script: `cmake -P cmake/Version.cmake NAME` prints the setting NOLVAR_NAME (VERSION, SUMMARY, ...).
set(NOLVAR_VERSION 1.0.0)
# The day this version was released; debian/changelog's entry for it carries the same day.
set(NOLVAR_RELEASE_DATE "2026-12-14")
# As the Windows version resource, the installers and the package metadata name the maker.
set(NOLVAR_VENDOR "The Nolvar developers")
# The name the running program gives itself: the title of its taskbar entry and message boxes, its X11 class (which
# the desktop entry's StartupWMClass names) and the Windows version resource's FileDescription.
set(NOLVAR_APPLICATION_NAME "Vimbrel")
# The one-line summary, as the package managers, software centres and the manual page show it.
set(NOLVAR_SUMMARY "Dial, hang up and power off at the second you choose")
# The same as a clause that reads on from a name ("Nolvar - dial, ..."), as Debian's synopses begin.
string(SUBSTRING "${NOLVAR_SUMMARY}" 0 1 _nolvar_first)
string(SUBSTRING "${NOLVAR_SUMMARY}" 1 -1 _nolvar_rest)
string(TOLOWER "${_nolvar_first}" _nolvar_first)
set(NOLVAR_SUMMARY_CLAUSE "${_nolvar_first}${_nolvar_rest}")
# The project's web page; empty while it has none, and then no metadata names one.
set(NOLVAR_HOMEPAGE "")
# Reverse-domain ids for software centres: the program's AppStream id and its maker's.
set(NOLVAR_APPSTREAM_ID org.nolvar.Nolvar)
set(NOLVAR_DEVELOPER_ID org.nolvar)
# Where the project's apt repository is served (what users put in nolvar.sources); empty while it has no home.
# ./package takes the environment variable of the same name over it.
set(NOLVAR_REPOSITORY_URL "")
# The apt repository's one suite, for every Debian release the package installs on.
set(NOLVAR_REPOSITORY_SUITE "stable")
# The RFC 3161 time-stamp server that counter-signs the Windows files' Authenticode signatures, so that they stay
# valid after the certificate expires; signing goes on without a time stamp where it cannot be reached.
set(NOLVAR_TIMESTAMP_URL "http://timestamp.digicert.com")
# Windows writes versions in four parts.
set(NOLVAR_VERSION_QUAD "${NOLVAR_VERSION}.0")

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    if(NOT CMAKE_ARGC EQUAL 4 OR NOT DEFINED NOLVAR_${CMAKE_ARGV3})
        message(FATAL_ERROR "usage: cmake -P ${CMAKE_CURRENT_LIST_FILE} NAME, with NAME one of the NOLVAR_ settings")
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${NOLVAR_${CMAKE_ARGV3}}")
endif()
