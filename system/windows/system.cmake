# The Windows parts of the system library: the Win32 calls (this folder's win32layer, Qt-free) behind WindowsSystem.
add_subdirectory(${CMAKE_CURRENT_LIST_DIR} win32layer)
set(sources WallClockAlarm.cpp WallClockAlarm.h WindowsSystem.cpp WindowsSystem.h)
list(TRANSFORM sources PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
target_sources(system PRIVATE ${sources})
target_link_libraries(system PRIVATE win32layer)
