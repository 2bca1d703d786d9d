# Cross-builds for 64-bit Windows with Debian's mingw-w64 (the posix thread model, which Qt's
# std::thread and std::mutex need). Used for Qt itself and for the program; the key of the Qt
# cache includes this file (scripts/windows-package), so a change here rebuilds Qt.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(km_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${km_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${km_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${km_mingw}-windres)
set(CMAKE_AR ${km_mingw}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${km_mingw}-ranlib CACHE FILEPATH "")

# Windows libraries and headers only from the mingw sysroot and, for the program, from Qt for
# Windows (KM_WINDOWS_QT, its prefix, as scripts/windows-package builds it); programs that run
# during the build (moc, uic, rcc) are the host's (QT_HOST_PATH).
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KM_WINDOWS_QT)
set(CMAKE_FIND_ROOT_PATH /usr/${km_mingw})
if(KM_WINDOWS_QT)
    list(APPEND CMAKE_FIND_ROOT_PATH ${KM_WINDOWS_QT})
    list(APPEND CMAKE_PREFIX_PATH ${KM_WINDOWS_QT})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The test executables run under Wine, each with a Wine prefix of its own in the build folder
# (scripts/wine-run).
if(KM_WINDOWS_QT)
    get_filename_component(km_source_dir "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${km_source_dir}/scripts/wine-run --qt ${KM_WINDOWS_QT}
        --wine-dir ${CMAKE_BINARY_DIR}/wine --)
endif()
