# calvento_add_bundle(<target> DIR <bundle folder> [SOURCES ...])
# A plug-in bundle: <bundle folder>/Contents/<platform>/ with the plug-in library inside
# (Calvento.so natively, Calvento.aaxplugin, a DLL, on Windows), made of the module entry, the
# given sources (listed first, so that an archive member of the same source is never pulled
# in) and the whole of calvento::describe, with the logo resource. It exports the seven entry
# points and nothing else.
function(calvento_add_bundle target)
  cmake_parse_arguments(ARG "" "DIR" "SOURCES" ${ARGN})
  if(WIN32)
    set(dir ${ARG_DIR}/Contents/x64)
  else()
    set(dir ${ARG_DIR}/Contents/x86_64-linux)
  endif()
  add_library(${target} SHARED ${ARG_SOURCES})
  calvento_target_defaults(${target})
  calvento_add_logo_resource(${target})
  target_link_libraries(${target} PRIVATE calvento::module_entry
                        $<LINK_LIBRARY:WHOLE_ARCHIVE,calvento_describe> ${CMAKE_DL_LIBS})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME Calvento
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${dir}
    RUNTIME_OUTPUT_DIRECTORY ${dir}
    ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${target}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  set(describe_dir ${PROJECT_SOURCE_DIR}/plugin/describe)
  if(WIN32)
    set_target_properties(${target} PROPERTIES SUFFIX ".aaxplugin")
    target_sources(${target} PRIVATE ${describe_dir}/Calvento.def)
  else()
    set_target_properties(${target} PROPERTIES SUFFIX ".so")
    target_link_options(${target} PRIVATE
      -Wl,--version-script=${describe_dir}/exports.map -Wl,--no-undefined)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${describe_dir}/exports.map)
  endif()
endfunction()
