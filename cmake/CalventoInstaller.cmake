# calvento_add_msi(<target> [ALL] OUTPUT <file.msi> VERSION <major.minor.patch>
#                  PLUGIN <bundle library target> LAUNCHER <launcher program target>)
# A Windows Installer package made by wixl from installer/Calvento.wxs: the given plug-in
# library as the bundle's Contents/x64/Calvento.aaxplugin and the given program as launcher.exe.
# wixl reads the files named in the package from its current folder, so they are copied into a
# folder of their own beside the package first.
find_program(CALVENTO_WIXL wixl REQUIRED)

function(calvento_add_msi target)
  cmake_parse_arguments(ARG "ALL" "OUTPUT;VERSION;PLUGIN;LAUNCHER" "" ${ARGN})
  if(NOT ARG_VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
    message(FATAL_ERROR "calvento_add_msi(${target}): VERSION ${ARG_VERSION} is not major.minor.patch")
  endif()
  math(EXPR next_patch "${CMAKE_MATCH_3} + 1")
  set(next_version "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${next_patch}")

  set(wxs ${PROJECT_SOURCE_DIR}/installer/Calvento.wxs)
  set(files ${CMAKE_CURRENT_BINARY_DIR}/${target}-files)
  file(MAKE_DIRECTORY ${files})
  add_custom_command(
    OUTPUT ${ARG_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${ARG_PLUGIN}> ${files}/Calvento.aaxplugin
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${ARG_LAUNCHER}> ${files}/launcher.exe
    COMMAND ${CALVENTO_WIXL} -a x64 -D Version=${ARG_VERSION} -D NextVersion=${next_version}
            -D PlugInFile=Calvento.aaxplugin -D LauncherFile=launcher.exe
            -o ${ARG_OUTPUT}.part ${wxs}
    COMMAND ${CMAKE_COMMAND} -E rename ${ARG_OUTPUT}.part ${ARG_OUTPUT}
    WORKING_DIRECTORY ${files}
    DEPENDS ${wxs} ${ARG_PLUGIN} ${ARG_LAUNCHER}
    COMMENT "Building the installer ${ARG_OUTPUT}"
    VERBATIM)
  set(all "")
  if(ARG_ALL)
    set(all ALL)
  endif()
  add_custom_target(${target} ${all} DEPENDS ${ARG_OUTPUT})
endfunction()
