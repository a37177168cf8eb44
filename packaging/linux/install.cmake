# What `cmake --install` puts where on Linux, under the install prefix.
include(GNUInstallDirs)
install(TARGETS Nolvar RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The dialer is the program's private helper, not a command of its own.
install(TARGETS nolvar-dial RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/nolvar)

configure_file(${CMAKE_CURRENT_LIST_DIR}/nolvar.desktop.in nolvar.desktop @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/nolvar.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

if(NOLVAR_HOMEPAGE)
    set(NOLVAR_HOMEPAGE_URL "\n  <url type=\"homepage\">${NOLVAR_HOMEPAGE}</url>")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/nolvar.metainfo.xml.in ${NOLVAR_APPSTREAM_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${NOLVAR_APPSTREAM_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

configure_file(${CMAKE_CURRENT_LIST_DIR}/Nolvar.1.in Nolvar.1 @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/Nolvar.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

foreach(size 16 24 32 48 64 128 256)
    install(FILES ${icons}/nolvar-${size}.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME nolvar.png)
endforeach()
install(FILES ${icons}/nolvar.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
