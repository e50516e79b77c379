novek_add_test(calendar_file_test
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/calendar_file_test.cpp
    LIBS novek_model)
