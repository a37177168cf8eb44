# The project's settings, one place for all: the program's build, the Windows checks' build, ./package and the
# Windows build read them. The packages, the AppStream metadata, the desktop entry, the manual page and the Windows
# version resource and installer all take them from here.
#
# From a script: `cmake -P cmake/Version.cmake NAME` prints the setting NOLVAR_NAME (VERSION, SUMMARY, ...).
set(NOLVAR_VERSION 1.0.0)
# The day this version was released; debian/changelog's entry for it carries the same day.
set(NOLVAR_RELEASE_DATE "2026-12-14")
# The release's moment, the day's 00:00 UTC in seconds since the epoch: what every file of a release is dated with
# (tarballs, the Windows files, the zip and the installer read it as SOURCE_DATE_EPOCH). Counted from the day, as
# civil days from 1970-01-01.
string(REGEX MATCH "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$" _nolvar_day "${NOLVAR_RELEASE_DATE}")
math(EXPR _nolvar_y "${CMAKE_MATCH_1}")
math(EXPR _nolvar_m "1${CMAKE_MATCH_2} - 100") # no leading zero to read as octal
math(EXPR _nolvar_d "1${CMAKE_MATCH_3} - 100")
if(_nolvar_m LESS_EQUAL 2) # the year counted from March, so that a leap day ends it
    math(EXPR _nolvar_y "${_nolvar_y} - 1")
    math(EXPR _nolvar_m "${_nolvar_m} + 9")
else()
    math(EXPR _nolvar_m "${_nolvar_m} - 3")
endif()
math(EXPR NOLVAR_SOURCE_DATE_EPOCH "(${_nolvar_y} * 365 + ${_nolvar_y} / 4 - ${_nolvar_y} / 100 + ${_nolvar_y} / 400 \
    + (153 * ${_nolvar_m} + 2) / 5 + ${_nolvar_d} - 1 - 719468) * 86400")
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
# The architectures the Debian package is built for (./package): this machine's natively, the others cross-built.
set(NOLVAR_DEB_ARCHITECTURES "amd64 arm64")
# Where the project's apt repository is served (what users put in nolvar.sources); empty while it has no home.
# ./package takes the environment variable of the same name over it.
set(NOLVAR_REPOSITORY_URL "")
# The apt repository's one suite, for every Debian release the package installs on.
set(NOLVAR_REPOSITORY_SUITE "stable")
# The RFC 3161 time-stamp server that counter-signs the Windows files' Authenticode signatures, so that they stay
# valid after the certificate expires. Signing fails where it does not answer; empty signs without a time stamp, on
# purpose (packaging/windows/sign.sh; the environment variable of the same name takes precedence).
set(NOLVAR_TIMESTAMP_URL "http://timestamp.digicert.com")
# The Windows installer's upgrade code: the same for every version, so that a newer one replaces the installed one.
# The installer's product and package codes are made from it too (build-msi.sh). Never to be changed.
set(NOLVAR_MSI_UPGRADE_CODE "98372276-C81B-4007-8341-D955893BE6AC")
# Windows writes versions in four parts.
set(NOLVAR_VERSION_QUAD "${NOLVAR_VERSION}.0")

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    if(NOT CMAKE_ARGC EQUAL 4 OR NOT DEFINED NOLVAR_${CMAKE_ARGV3})
        message(FATAL_ERROR "usage: cmake -P ${CMAKE_CURRENT_LIST_FILE} NAME, with NAME one of the NOLVAR_ settings")
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${NOLVAR_${CMAKE_ARGV3}}")
endif()
