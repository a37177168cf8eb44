# The Linux parts of the system library: D-Bus services, libxcb, timerfd and inotify.
set(sources
    DBusNames.h Addresses.cpp Addresses.h Attention.cpp Attention.h Launcher.cpp Launcher.h LinkState.cpp LinkState.h
    KeepAwake.cpp KeepAwake.h
    Logind.cpp Logind.h LinuxSystem.cpp LinuxSystem.h NetworkManager.cpp NetworkManager.h Notifications.cpp
    Notifications.h Process.cpp WallClockAlarm.cpp WallClockAlarm.h
)
list(TRANSFORM sources PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
target_sources(system PRIVATE ${sources})
# libxcb reads the attention mark the window manager shows (Qt's xcb platform plugin uses the same library).
find_package(PkgConfig REQUIRED)
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
target_link_libraries(system PUBLIC Qt6::DBus PRIVATE PkgConfig::XCB)
# Where the program finds its dialer once installed, relative to the program itself.
include(GNUInstallDirs)
file(RELATIVE_PATH helper_directory ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBEXECDIR}/nolvar)
target_compile_definitions(system PRIVATE NOLVAR_HELPER_DIRECTORY="${helper_directory}")
