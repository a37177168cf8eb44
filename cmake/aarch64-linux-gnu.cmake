# Cross-building for 64-bit ARM Linux with Debian's cross compilers and the arm64 libraries installed through
# multiarch (as Debian's cross builds do; Qt's moc, rcc and uic come from the build machine's qt6-base-dev-tools).
# The tests run under qemu-user's emulation, which CTest puts before each test program.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(PKG_CONFIG_EXECUTABLE /usr/bin/aarch64-linux-gnu-pkg-config)
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-aarch64-static)
