# The to-do entry dialog and the about box, offscreen.
find_package(Qt6 REQUIRED COMPONENTS Test)

novek_add_qt_test(todo_about_test
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/todo_dialog_test.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/about_dialog_test.cpp
            ${PROJECT_SOURCE_DIR}/tests/platform/qt_test_main.cpp
    LIBS novek_dialogs Qt6::Test)
