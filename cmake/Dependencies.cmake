# fmt, spdlog and nlohmann-json come from Debian's -dev packages and are used header-only. The
# cross compiler must not see all of /usr/include (glibc's headers), so the cross build stages
# just their folders inside the build tree.
add_library(corbelwick_headers INTERFACE)
target_compile_definitions(corbelwick_headers INTERFACE FMT_HEADER_ONLY)

add_library(corbelwick_spdlog INTERFACE)
target_compile_definitions(corbelwick_spdlog INTERFACE SPDLOG_WCHAR_FILENAMES)
target_link_libraries(corbelwick_spdlog INTERFACE corbelwick_headers)

# versionlib's JSON report.
add_library(corbelwick_json INTERFACE)
target_link_libraries(corbelwick_json INTERFACE corbelwick_headers)

if(CMAKE_CROSSCOMPILING)
    find_path(SYSTEM_FMT_INCLUDE_DIR fmt/format.h PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
    find_path(SYSTEM_SPDLOG_INCLUDE_DIR spdlog/spdlog.h PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
    find_path(SYSTEM_JSON_INCLUDE_DIR nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
    set(staged ${PROJECT_BINARY_DIR}/staged-include)
    file(MAKE_DIRECTORY ${staged})
    file(CREATE_LINK ${SYSTEM_FMT_INCLUDE_DIR}/fmt ${staged}/fmt SYMBOLIC)
    file(CREATE_LINK ${SYSTEM_SPDLOG_INCLUDE_DIR}/spdlog ${staged}/spdlog SYMBOLIC)
    file(CREATE_LINK ${SYSTEM_JSON_INCLUDE_DIR}/nlohmann ${staged}/nlohmann SYMBOLIC)
    target_include_directories(corbelwick_headers SYSTEM INTERFACE ${staged})

    set(GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest's source, built with the cross compiler")
    set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    # Another project's code: its warnings are not ours to fail on.
    block()
        set(CMAKE_COMPILE_WARNING_AS_ERROR OFF)
        add_subdirectory(${GOOGLETEST_SOURCE_DIR} googletest EXCLUDE_FROM_ALL SYSTEM)
    endblock()
    # Only test programs link it, and they are stripped of debug information.
    target_compile_options(gtest PRIVATE -g0)
    target_compile_options(gtest_main PRIVATE -g0)

    # Each Windows test runs under Wine in the build tree's own prefix and home, the ones that
    # tools/wine-session.sh keeps a server up for. Without Wine's preloader, a randomised Linux
    # heap now and then lands on the page every Windows process maps at 0x7ffe0000 and the
    # process exits at once; with address randomisation off the heap always starts below it.
    # The prefix is named here alone: the Makefile and the scripts read it from the build tree.
    find_program(WINE64 NAMES wine64 PATHS /usr/lib/wine REQUIRED NO_CMAKE_FIND_ROOT_PATH)
    find_program(SETARCH NAMES setarch REQUIRED NO_CMAKE_FIND_ROOT_PATH)
    set(wineprefix ${PROJECT_BINARY_DIR}/wineprefix)
    file(WRITE ${PROJECT_BINARY_DIR}/generated/wineprefix.txt "${wineprefix}\n")
    set(CMAKE_CROSSCOMPILING_EMULATOR
        env WINEPREFIX=${wineprefix} HOME=${wineprefix}/home WINEDEBUG=-all
        ${SETARCH} -R ${WINE64})
else()
    find_package(GTest REQUIRED)
    find_path(SYSTEM_JSON_INCLUDE_DIR nlohmann/json.hpp REQUIRED)
    target_include_directories(corbelwick_json SYSTEM INTERFACE ${SYSTEM_JSON_INCLUDE_DIR})
endif()
