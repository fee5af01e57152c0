include_guard(GLOBAL)
include(GoogleTest)
include(${CMAKE_CURRENT_LIST_DIR}/TestLoads.cmake)

# Adds a folder when it has been started; folders of later subsystems appear with their code.
function(harlo_add_tier dir)
    set(path ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
    if(EXISTS ${path}/CMakeLists.txt)
        add_subdirectory(${dir})
    else()
        # Configure again once the folder or its CMakeLists.txt appears.
        get_filename_component(watch ${path} DIRECTORY)
        if(EXISTS ${path})
            set(watch ${path})
        endif()
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${watch})
    endif()
endfunction()

# harlo_add_gtest(<name> [QT_MAIN] SOURCES ... LIBS ...)
# One GoogleTest program per tests/ folder; its cases are registered with CTest one by one.
# QT_MAIN runs the cases inside a QApplication (offscreen) instead of GoogleTest's own main.
# SCREENS <width>x<height> ...: the cases run once per screen size, each on a virtual screen of
# that size at 96 dots per inch, the case names ending in ".<width>x<height>".
function(harlo_add_gtest name)
    cmake_parse_arguments(ARG "QT_MAIN" "" "SOURCES;LIBS;SCREENS" ${ARGN})
    find_package(GTest REQUIRED)
    add_executable(${name} ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    if(ARG_QT_MAIN)
        set(main_lib harlo_qt_test_main)
    else()
        if(NOT TARGET harlo_test_main)
            add_library(harlo_test_main STATIC ${PROJECT_SOURCE_DIR}/cmake/TestMain.cpp)
            target_include_directories(harlo_test_main PRIVATE ${PROJECT_SOURCE_DIR}/cmake)
            target_link_libraries(harlo_test_main PUBLIC GTest::gtest)
        endif()
        set(main_lib harlo_test_main)
    endif()
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} ${main_lib} GTest::gtest GTest::gmock)
    # The program's cases in up to three sets, by what they ask of the machine (TestLoads.cmake).
    set(two_cores "${HARLO_TWO_CORES_${name}}")
    set(long "${HARLO_LONG_${name}}")
    set(rest "")
    foreach(set two_cores long)
        if(${set})
            if(rest)
                string(APPEND rest ":")
            endif()
            string(APPEND rest "${${set}}")
        endif()
    endforeach()
    # Listing the cases runs the program: a sanitized one on a loaded machine takes longer than
    # the module's 5 s.
    set(common DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set(environment ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    foreach(screen IN LISTS ARG_SCREENS)
        string(REGEX MATCH "^([0-9]+)x([0-9]+)$" parsed "${screen}")
        if(NOT parsed)
            message(FATAL_ERROR "harlo_add_gtest(${name}): screen '${screen}' is not WxH")
        endif()
        math(EXPR width_mm "${CMAKE_MATCH_1} * 254 / 960")
        math(EXPR height_mm "${CMAKE_MATCH_2} * 254 / 960")
        # The VNC platform is the one here whose screen takes a size; port 0 lets each case
        # listen on a port of its own.
        gtest_discover_tests(${name} ${common}
            TEST_SUFFIX ".${screen}"
            TEST_LIST ${name}_${screen}_TESTS
            PROPERTIES ENVIRONMENT
                "QT_QPA_PLATFORM=vnc:size=${screen}:mmsize=${width_mm}x${height_mm}:port=0")
    endforeach()
    if(ARG_SCREENS)
        return()
    endif()
    if(rest)
        gtest_discover_tests(${name} ${common} TEST_LIST ${name}_TESTS TEST_FILTER "-${rest}"
            PROPERTIES ${environment})
    else()
        gtest_discover_tests(${name} ${common} TEST_LIST ${name}_TESTS PROPERTIES ${environment})
    endif()
    if(two_cores)
        gtest_discover_tests(${name} ${common} TEST_LIST ${name}_TWO_CORES_TESTS
            TEST_FILTER "${two_cores}"
            PROPERTIES ${environment} PROCESSORS 2 COST ${HARLO_LONG_TEST_COST})
    endif()
    if(long)
        gtest_discover_tests(${name} ${common} TEST_LIST ${name}_LONG_TESTS TEST_FILTER "${long}"
            PROPERTIES ${environment} COST ${HARLO_LONG_TEST_COST})
    endif()
endfunction()

# harlo_add_fuzzer(<name> <source> LIBS ... [CORPUS <folder>])
# A libFuzzer target, made when HARLO_FUZZERS is on (a clang build whose flags carry the
# sanitizers and -fsanitize=fuzzer-no-link). Its name and seed folder are listed in
# fuzzers.txt of the build folder, which scripts/fuzz-all reads. In every other build the same
# source is linked with a replay entry point as <name>_replay, and a test runs it over the seed
# folder, so the target cannot rot and its seeds stay regression inputs.
function(harlo_add_fuzzer name source)
    cmake_parse_arguments(ARG "" "CORPUS" "LIBS" ${ARGN})
    set(corpus "")
    if(ARG_CORPUS)
        set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_CORPUS})
    endif()
    if(HARLO_FUZZERS)
        add_executable(${name} ${source})
        target_link_libraries(${name} PRIVATE ${ARG_LIBS})
        target_link_options(${name} PRIVATE -fsanitize=fuzzer)
        file(APPEND ${CMAKE_BINARY_DIR}/fuzzers.txt "${name} ${corpus}\n")
        return()
    endif()
    add_executable(${name}_replay ${source} ${PROJECT_SOURCE_DIR}/cmake/FuzzReplayMain.cpp)
    target_link_libraries(${name}_replay PRIVATE ${ARG_LIBS})
    target_include_directories(${name}_replay PRIVATE ${PROJECT_SOURCE_DIR}/cmake)
    set_target_properties(${name}_replay PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                                                    ${CMAKE_BINARY_DIR}/tests)
    if(corpus)
        # Some readers write beside their input; each replay gets a folder of its own.
        set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}_replay.work)
        file(MAKE_DIRECTORY ${work})
        add_test(NAME ${name}_replay COMMAND ${name}_replay ${corpus} WORKING_DIRECTORY ${work})
        set_tests_properties(${name}_replay PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    endif()
endfunction()
