# What `cmake --install` puts in the Windows bundle's folder, and the version resource built into Nolvar.exe.
configure_file(${CMAKE_CURRENT_LIST_DIR}/nolvar.rc.in nolvar.rc @ONLY)
target_sources(Nolvar PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/nolvar.rc)
# The resource names its icon by file name alone.
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/nolvar.rc TARGET_DIRECTORY Nolvar
                            PROPERTIES INCLUDE_DIRECTORIES ${icons})

# The bundle (the zip and the installer, which scripts/build-windows.sh and windows/build-msi.sh make from this
# folder) as windeployqt lays it out: the libraries beside the program, each plugin in its kind's folder, where
# Qt looks for it. The program, the Qt libraries and plugins it loads, and the runtime of the compiler it was
# built with; build-windows.sh adds the licences of all of it.
install(TARGETS Nolvar RUNTIME DESTINATION .)
install(IMPORTED_RUNTIME_ARTIFACTS Qt6::Core Qt6::Gui Qt6::Widgets RUNTIME DESTINATION .)
install(IMPORTED_RUNTIME_ARTIFACTS Qt6::QWindowsIntegrationPlugin LIBRARY DESTINATION platforms)
install(IMPORTED_RUNTIME_ARTIFACTS Qt6::QWindowsVistaStylePlugin LIBRARY DESTINATION styles)
if(MINGW)
    foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll} OUTPUT_VARIABLE runtime_dll
                        OUTPUT_STRIP_TRAILING_WHITESPACE)
        install(FILES ${runtime_dll} DESTINATION .)
    endforeach()
endif()
