# The calendar file: byte fixtures of every format, damage and failing saves.

# A shim that fails one file-system call, and a tiny program that saves under it.
add_library(save_fault_shim SHARED ${CMAKE_CURRENT_SOURCE_DIR}/save_fault_shim.cpp)
target_link_libraries(save_fault_shim PRIVATE ${CMAKE_DL_LIBS})
add_executable(save_fault_helper ${CMAKE_CURRENT_SOURCE_DIR}/save_fault_helper.cpp)
target_link_libraries(save_fault_helper PRIVATE novek_model ${CMAKE_DL_LIBS})

novek_add_test(calendar_file_test
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/calendar_file_test.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/calendar_file_read_test.cpp
            ${PROJECT_SOURCE_DIR}/tests/support/kal_bytes.cpp
    LIBS novek_model)
target_compile_definitions(calendar_file_test PRIVATE
    NOVEK_SAVE_FAULT_SHIM="$<TARGET_FILE:save_fault_shim>"
    NOVEK_SAVE_FAULT_HELPER="$<TARGET_FILE:save_fault_helper>")
add_dependencies(calendar_file_test save_fault_shim save_fault_helper)
