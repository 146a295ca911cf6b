calvento_add_fuzz(capabilities_answer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/capabilities_answer.cpp
                  LIBS calvento::link)
