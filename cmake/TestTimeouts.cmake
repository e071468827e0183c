# How long a test may run before ctest stops it as hung, by kind: far above what each takes on two
# busy cores, far below ctest's own default, so that a loop fails the run within a minute or two.
# A test that needs another limit sets TIMEOUT itself; the test presets' timeout is the backstop
# for any test these defaults miss.
# Seconds for a test added with add_test: a check or a run of a program.
set(CORBELWICK_TEST_TIMEOUT 60)
# Seconds for one GoogleTest case, unless corbelwick_add_gtest is given another TIMEOUT.
set(CORBELWICK_GTEST_TIMEOUT 60)
# Seconds a GoogleTest program may take to list its cases, which it does when ctest starts.
set(CORBELWICK_GTEST_DISCOVERY_TIMEOUT 60)

# Once the calling directory has been read, gives each of its tests that set no TIMEOUT the
# default: tests added anywhere in the directory, later ones included, get one without asking.
function(corbelwick_default_test_timeout)
    set_property(DIRECTORY PROPERTY CORBELWICK_DEFAULT_TEST_TIMEOUT ON)
    cmake_language(DEFER CALL _corbelwick_apply_default_test_timeout)
endfunction()

function(_corbelwick_apply_default_test_timeout)
    get_directory_property(tests TESTS)
    foreach(test IN LISTS tests)
        get_test_property(${test} TIMEOUT timeout)
        if(NOT timeout)
            set_tests_properties(${test} PROPERTIES TIMEOUT ${CORBELWICK_TEST_TIMEOUT})
        endif()
    endforeach()
endfunction()

# At the end of the configuration: a directory that adds tests without the default is an error,
# so that no test of a new directory runs without a limit.
function(_corbelwick_check_test_timeouts directory)
    get_directory_property(tests DIRECTORY ${directory} TESTS)
    get_directory_property(defaulted DIRECTORY ${directory} CORBELWICK_DEFAULT_TEST_TIMEOUT)
    if(tests AND NOT defaulted)
        message(FATAL_ERROR "${directory} adds tests without a timeout: call "
            "corbelwick_default_test_timeout() in its CMakeLists.txt (cmake/TestTimeouts.cmake)")
    endif()
    get_directory_property(subdirectories DIRECTORY ${directory} SUBDIRECTORIES)
    foreach(subdirectory IN LISTS subdirectories)
        _corbelwick_check_test_timeouts(${subdirectory})
    endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR}
    CALL _corbelwick_check_test_timeouts ${PROJECT_SOURCE_DIR})
