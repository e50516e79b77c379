# Widgets built from templates, message boxes, the file chooser and the
# Windows-1252 edit rule; offscreen.
find_package(Qt6 REQUIRED COMPONENTS Test)

novek_add_qt_test(platform_widgets_test
    SOURCES
        ${CMAKE_CURRENT_SOURCE_DIR}/qt_test_main.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/cp1252_validator_test.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/file_dialog_test.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/qt_prompter_test.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/template_dialog_test.cpp
    LIBS novek_platform_widgets Qt6::Test)
