# What each test needs, in one table: its labels (what `ctest -L` and `-LE` select by; docs/testing.md's table says
# what each label needs) and what it costs, about the seconds it takes with the roots to make (the two that others
# wait for, windows_program_build and package_release_debian, counted high), so that the slowest start first when
# CTest runs them side by side and has no timings of its own yet. A row is a name (a regular expression matched
# whole), the labels and the cost. Every test of the tree has a row, and every row names a test: configuring fails
# otherwise.
#
#   quick        no root, no emulation, no Wine, no clean root: the unit and window tests, seconds each
#   root         runs as root, for mount, PID or network namespaces (skipped for anyone else)
#   netns        network namespaces and virtual links of the test's own
#   desktop      a real X server, Wayland compositor, accessibility bus or screen reader of the test's own
#   wine         MinGW-w64 and Wine
#   qt-mingw     the Windows program, which needs Qt built for MinGW (cached; the first build takes about half an hour)
#   clean-root   a clean Debian root (made once with debootstrap from the machine's Debian mirror, then cached)
#   booted-root  a clean root booted with its own systemd (systemd-nspawn, cgroups of its own)
#   emulated     another architecture under qemu-user's emulation
#   release      the release, signed with throwaway keys: its Debian half (package_release_debian), or the whole
#                (package_release, which adds the Windows files once Qt for MinGW is built)
#   build        compiles the tree or Qt at full speed: one such test at a time per `builds` slot (./test sets the
#                slots by the machine's size), at a lower priority, so that tests that time a moment keep their margin
#   timed        times what a desktop, a screen reader, a booted root or an emulated program does to the second: one
#                such test per `timed` slot (two, and more from 12 cores on), so that on a small machine they do not
#                crowd each other out of the CPU
set(nolvar_test_needs
    "settings_release_moment                                   quick                                     1"
    "clang_format                                              quick                                     2"
    "install                                                   quick                                     2"
    "tst_(datetime|connectionkind|schedule|dialcommand|layout) quick                                     2"
    "tst_(linkstate|networkstatus|launcher|notification)       quick                                     10"
    "tst_(poweroff|wallclock|attention|sleepinhibitors)        quick                                     10"
    "tst_(unit1|widgets|ticks|dial|infowindows|keepawake)      quick                                     20"
    "tst_(poweroffnotice|pickerfit|nolvardial)                 quick                                     35"
    "package_keys_long_path                                    quick                                     10"
    "docs_links(_self_test)?                                   quick                                     1"
    "tst_captionfit                                            root                                      5"
    "tst_focusannouncement                                     desktop,timed                             15"
    "two_adapters                                              root,netns                                2"
    "real_networkmanager                                       root,netns                                10"
    "windows_layer                                             wine                                      30"
    "windows_program_build                                     wine,qt-mingw,build                       2100"
    "windows_program                                           wine,qt-mingw,desktop,timed               130"
    "windows_program_captions                                  root,wine,qt-mingw,desktop,timed          20"
    "windows_reproducible                                      wine,qt-mingw,build                       60"
    "windows_msi_install                                       wine,release                              50"
    "bench_short                                               desktop,wine,qt-mingw,timed               120"
    "e2e_(window|wayland_gnome|wayland_kwin|orca)              desktop,timed                             80"
    "e2e_(window|wayland_gnome|wayland_kwin|orca)_trixie       root,clean-root,desktop,release,timed     240"
    "e2e_logind_(bookworm|trixie)                              root,clean-root,booted-root,release,timed 170"
    "package_release_debian                                    root,clean-root,release,build             1800"
    "package_release                                           release,wine,qt-mingw,build               60"
    "package_signatures                                        release                                   30"
    "package_source_build_trixie                               root,clean-root,release,build             300"
    "package_reprotest                                         root,clean-root,release,build             600"
    "package_piuparts_(bookworm|trixie)                        root,clean-root,release                   150"
    "package_apt_(bookworm|trixie)                             root,clean-root,release,timed             150"
    "package_reprotest_[a-z0-9]+                               root,clean-root,emulated,release,build    600"
    "package_piuparts_(bookworm|trixie)_[a-z0-9]+              root,clean-root,emulated,release          660"
    "package_apt_(bookworm|trixie)_[a-z0-9]+                   root,clean-root,emulated,release,timed    660"
    "tests_emulated_[a-z0-9]+                                  root,clean-root,emulated,build            600")

# Gives the tests of the calling folder their row's labels and cost, and the resources their labels take (honoured
# where CTest is given a resource file, as ./test gives it). Call it last in each folder that adds tests.
function(nolvar_apply_test_needs)
    get_property(names DIRECTORY PROPERTY TESTS)
    foreach(name ${names})
        set(found "")
        foreach(row ${nolvar_test_needs})
            string(REGEX MATCH "^([^ ]+) +([^ ]+) +([0-9]+)$" fields "${row}")
            set(pattern ${CMAKE_MATCH_1})
            string(REPLACE "," ";" labels "${CMAKE_MATCH_2}")
            set(cost ${CMAKE_MATCH_3})
            if(name MATCHES "^(${pattern})$")
                set(found "${row}")
                break()
            endif()
        endforeach()
        if(NOT found)
            message(FATAL_ERROR "The test ${name} has no row in tests/Needs.cmake: say what it needs there.")
        endif()
        set_property(GLOBAL APPEND PROPERTY nolvar_rows_used "${found}")
        set_tests_properties(${name} PROPERTIES LABELS "${labels}" COST ${cost})
        # A test that needs root says so with the status 77 when it has none.
        if("root" IN_LIST labels)
            set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
        endif()
        # The resources ./test's resource file counts out: a compiler per core (`builds`), and the CPU that a test
        # timing a moment needs in bursts (`timed`).
        set(groups "")
        if("build" IN_LIST labels)
            list(APPEND groups "builds:1")
        endif()
        if("timed" IN_LIST labels)
            list(APPEND groups "timed:1")
        endif()
        if(groups)
            string(REPLACE ";" "," groups "${groups}")
            set_tests_properties(${name} PROPERTIES RESOURCE_GROUPS "${groups}")
        endif()
    endforeach()
endfunction()

# Every row still names a test, so that the table says nothing of tests that are gone: checked where the build has
# every test (not in a cross build, nor without the benchmarks or clang-format).
function(nolvar_check_test_needs)
    get_property(used GLOBAL PROPERTY nolvar_rows_used)
    foreach(row ${nolvar_test_needs})
        if(NOT row IN_LIST used)
            string(REGEX MATCH "^[^ ]+" pattern "${row}")
            message(FATAL_ERROR "tests/Needs.cmake has a row for ${pattern}, which is no test of the tree.")
        endif()
    endforeach()
endfunction()
