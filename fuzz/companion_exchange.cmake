calvento_add_fuzz(companion_exchange
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/companion_exchange.cpp
  LIBS calvento::companion)
