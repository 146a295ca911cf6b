calvento_add_fuzz(interface_wav SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/interface_wav.cpp
  LIBS calvento::exchange)
