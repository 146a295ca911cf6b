calvento_add_fuzz(chunk_record SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/chunk_record.cpp
                  LIBS calvento::parameters)
