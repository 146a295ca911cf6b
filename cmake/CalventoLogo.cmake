# The editor's logo picture (resource 2113), drawn at build time by scripts/make_logo.py.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(CALVENTO_LOGO_PNG ${CMAKE_BINARY_DIR}/logo/logo.png)
# The folder is made here, not left to the generator: Ninja makes an output's folder, the
# Makefile generators do not.
add_custom_command(
  OUTPUT ${CALVENTO_LOGO_PNG}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/logo
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/make_logo.py ${CALVENTO_LOGO_PNG}
  DEPENDS ${PROJECT_SOURCE_DIR}/scripts/make_logo.py ${PROJECT_SOURCE_DIR}/scripts/png_image.py
  COMMENT "Drawing the editor's logo"
  VERBATIM)
add_custom_target(calvento_logo DEPENDS ${CALVENTO_LOGO_PNG})
if(WIN32)
  set(CALVENTO_LOGO_RC ${CMAKE_BINARY_DIR}/logo/logo.rc)
  file(WRITE ${CALVENTO_LOGO_RC} "2113 PNG \"${CALVENTO_LOGO_PNG}\"\n")
endif()

# calvento_add_logo_resource(<target>): gives a module the logo resource, inside it on Windows,
# as Resources/2113.png beside its folder elsewhere.
function(calvento_add_logo_resource target)
  add_dependencies(${target} calvento_logo)
  if(WIN32)
    set_source_files_properties(${CALVENTO_LOGO_RC} PROPERTIES OBJECT_DEPENDS ${CALVENTO_LOGO_PNG})
    target_sources(${target} PRIVATE ${CALVENTO_LOGO_RC})
  else()
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E make_directory $<TARGET_FILE_DIR:${target}>/../Resources
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CALVENTO_LOGO_PNG}
              $<TARGET_FILE_DIR:${target}>/../Resources/2113.png
      VERBATIM)
  endif()
endfunction()
