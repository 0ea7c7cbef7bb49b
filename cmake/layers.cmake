# Layers and their include rules.
#
# There is no include path to the whole tree. A library shows its own folder, at its path from
# the top (so "pc/vga/vga.h" keeps its name), to itself and to what links it; a library thus
# includes only its own headers and those of the libraries it links. Which libraries a layer
# may link is the table below, checked once everything is configured, so a header of a layer
# above is not found and a link upward is a configure error.

# What each layer may use, besides itself.
set(VORLINDE_LAYER_USES_io "")
set(VORLINDE_LAYER_USES_pc "io")
set(VORLINDE_LAYER_USES_kit "io;pc")
set(VORLINDE_LAYER_USES_program "io;pc;kit")
set(VORLINDE_LAYER_USES_host "io;pc")
set(VORLINDE_LAYER_USES_tool "io;pc;kit;program")

# Sets OUT to an include root in which only FOLDER (a path from the top of the tree) is seen.
function(vorlinde_include_root out folder)
  string(MAKE_C_IDENTIFIER "${folder}" id)
  set(root ${CMAKE_BINARY_DIR}/include/${id})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# vorlinde_library(NAME LAYER sources...): a static library of LAYER made of the sources listed
# (none: a library of headers only), showing its own folder to itself and to what links it.
function(vorlinde_library name layer)
  if(NOT DEFINED VORLINDE_LAYER_USES_${layer})
    message(FATAL_ERROR "${name}: unknown layer '${layer}'")
  endif()
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  vorlinde_include_root(root ${folder})
  if(ARGN)
    add_library(${name} STATIC ${ARGN})
    target_include_directories(${name} PUBLIC ${root})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${root})
  endif()
  set_target_properties(${name} PROPERTIES VORLINDE_LAYER ${layer})
  set_property(GLOBAL APPEND PROPERTY VORLINDE_LIBRARIES ${name})
endfunction()

# vorlinde_own_headers(TARGET): lets an executable or test include the headers of its own
# folder by their path from the top, as a library does.
function(vorlinde_own_headers target)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  vorlinde_include_root(root ${folder})
  target_include_directories(${target} PRIVATE ${root})
endfunction()

# Fails the configure step when a library links one of a layer it may not use, or a
# vorlinde_ library that no folder defines (a folder left out or its CMakeLists.txt missing).
function(vorlinde_check_layers)
  get_property(libraries GLOBAL PROPERTY VORLINDE_LIBRARIES)
  foreach(lib IN LISTS libraries)
    get_target_property(layer ${lib} VORLINDE_LAYER)
    get_target_property(links ${lib} LINK_LIBRARIES)
    get_target_property(interface ${lib} INTERFACE_LINK_LIBRARIES)
    set(allowed ${layer} ${VORLINDE_LAYER_USES_${layer}})
    foreach(used IN LISTS links interface)
      if(used MATCHES "NOTFOUND$" OR used MATCHES "^\\$<")
        continue()
      endif()
      if(NOT TARGET ${used})
        if(used MATCHES "^vorlinde")
          message(FATAL_ERROR "${lib} links ${used}, which no folder of the build defines")
        endif()
        continue()
      endif()
      get_target_property(used_layer ${used} VORLINDE_LAYER)
      if(used_layer AND NOT used_layer IN_LIST allowed)
        message(FATAL_ERROR "${lib} (layer ${layer}) may not use ${used} (layer ${used_layer}); "
                            "${layer} may use: ${allowed}")
      endif()
    endforeach()
  endforeach()
endfunction()
