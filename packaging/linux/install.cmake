# What `cmake --install` puts where on Linux, under the install prefix.
include(GNUInstallDirs)
install(TARGETS Nolvar RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The dialer is the program's private helper, not a command of its own.
install(TARGETS nolvar-dial RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/nolvar)

configure_file(${CMAKE_CURRENT_LIST_DIR}/nolvar.desktop.in nolvar.desktop @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/nolvar.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# What Nolvar is, in the words the README opens with: the AppStream description's paragraphs and the manual page's
# first ones, from one file. Paragraphs are separated by blank lines; none holds a semicolon.
file(READ ${CMAKE_CURRENT_LIST_DIR}/about.txt about)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/about.txt)
string(STRIP "${about}" about)
string(REGEX REPLACE "\n\n+" ";" about_paragraphs "${about}")
set(NOLVAR_ABOUT_APPSTREAM "")
set(NOLVAR_ABOUT_MAN "")
foreach(paragraph IN LISTS about_paragraphs)
    string(REGEX REPLACE "[ \n]+" " " paragraph "${paragraph}")
    set(xml "${paragraph}")
    string(REPLACE "&" "&amp;" xml "${xml}")
    string(REPLACE "<" "&lt;" xml "${xml}")
    string(REPLACE ">" "&gt;" xml "${xml}")
    string(APPEND NOLVAR_ABOUT_APPSTREAM "    <p>${xml}</p>\n")
    # roff: a hyphen-minus is written \-, and a line must not start with a control character.
    string(REPLACE "-" "\\-" man "${paragraph}")
    if(NOLVAR_ABOUT_MAN)
        string(APPEND NOLVAR_ABOUT_MAN ".PP\n")
    endif()
    string(APPEND NOLVAR_ABOUT_MAN "\\&${man}\n")
endforeach()
string(STRIP "${NOLVAR_ABOUT_APPSTREAM}" NOLVAR_ABOUT_APPSTREAM)
string(STRIP "${NOLVAR_ABOUT_MAN}" NOLVAR_ABOUT_MAN)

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
