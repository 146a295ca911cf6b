# Compiler settings shared by every target that is our own code.

function(calvento_target_defaults target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 /WX)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Werror)
  endif()
  # One include root, the repository top: includes name their folder
  # ("plugin/link/CompanionLink.h"), so a dependency's direction shows in the include line.
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()

# calvento_add_library(<name> <alias> SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# A static library with the repository top as include root and a namespaced alias
# (calvento::<alias>).
function(calvento_add_library name alias)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  add_library(calvento::${alias} ALIAS ${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  calvento_target_defaults(${name})
endfunction()
