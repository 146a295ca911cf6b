calvento_add_fuzz(companion_request
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/companion_request.cpp
  LIBS calvento::companion)
