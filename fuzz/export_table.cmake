calvento_add_fuzz(export_table SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/export_table.cpp
  LIBS calvento::host_validate)
