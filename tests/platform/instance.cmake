# The single-instance check and the shutdown signals, each driven through
# small helper programs that stand in for separate starts of the program.
foreach(helper single_instance_helper shutdown_signals_helper)
    add_executable(${helper} ${helper}.cpp)
    target_link_libraries(${helper} PRIVATE novek_platform_instance)
    target_include_directories(${helper} PRIVATE ${PROJECT_SOURCE_DIR}/src)
endforeach()

novek_add_test(single_instance_test SOURCES single_instance_test.cpp LIBS novek_platform_instance)
target_compile_definitions(single_instance_test PRIVATE
    NOVEK_SINGLE_INSTANCE_HELPER="$<TARGET_FILE:single_instance_helper>")
add_dependencies(single_instance_test single_instance_helper)

novek_add_test(shutdown_signals_test SOURCES shutdown_signals_test.cpp LIBS novek_platform_instance)
target_compile_definitions(shutdown_signals_test PRIVATE
    NOVEK_SHUTDOWN_SIGNALS_HELPER="$<TARGET_FILE:shutdown_signals_helper>")
add_dependencies(shutdown_signals_test shutdown_signals_helper)
