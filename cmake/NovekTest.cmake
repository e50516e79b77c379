# novek_add_test(NAME [OWN_LOCK_FOLDER] SOURCES file... LIBS lib...)
# One GoogleTest binary, registered with CTest test by test. OWN_LOCK_FOLDER
# runs each test with a single-instance lock folder of its own
# (tests/support/own_lock_folder.sh), for tests that take the user's lock.
function(novek_add_test name)
    cmake_parse_arguments(ARG "OWN_LOCK_FOLDER" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    if(ARG_OWN_LOCK_FOLDER)
        set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR
                     bash ${PROJECT_SOURCE_DIR}/tests/support/own_lock_folder.sh)
    endif()
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                         PROPERTIES ENVIRONMENT "NOVEK_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# novek_add_qt_test(NAME SOURCES file... LIBS lib...)
# A GoogleTest binary for widgets: its sources bring their own main(), which
# creates the QApplication (tests/platform/qt_test_main.cpp does). It runs on
# the offscreen platform.
function(novek_add_qt_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                         PROPERTIES ENVIRONMENT
                         "NOVEK_SOURCE_DIR=${PROJECT_SOURCE_DIR};QT_QPA_PLATFORM=offscreen")
endfunction()
