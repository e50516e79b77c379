# Every text of every language against the places its callers put it.
novek_add_test(catalogue_texts_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/catalogue_texts_test.cpp LIBS novek_text)
