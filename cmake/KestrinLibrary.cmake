# kestrin_add_library(<name> <SHARED|STATIC|OBJECT|MODULE> [QT] [FLAT]
#                     [SOURCES <file>...] [PUBLIC <target>...] [PRIVATE <target>...])
#
# Every library of the project is made here, so that all of them build the same way:
# - public headers in include/, private headers beside the sources in src/; FLAT libraries
#   (the view plug-ins) keep both in their own folder, which is public;
# - QT runs moc, uic and rcc; the form headers that uic writes are public, since widget
#   headers include them;
# - a MODULE is a plug-in: it goes to the plug-in folder, where the core's loader finds it;
# - <name>-internals is the library with its private headers, for the tests and benchmarks
#   that check inner parts (no other target names a library's src/ folder).
function(kestrin_add_library name type)
  cmake_parse_arguments(PARSE_ARGV 2 arg "QT;FLAT" "" "SOURCES;PUBLIC;PRIVATE")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "kestrin_add_library(${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()

  add_library(${name} ${type} ${arg_SOURCES})
  target_link_libraries(${name} PUBLIC ${arg_PUBLIC} PRIVATE ${arg_PRIVATE})
  if(type STREQUAL "MODULE")
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${KESTRIN_PLUGIN_DIR})
  endif()

  if(arg_FLAT)
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  else()
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                       PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
    add_library(${name}-internals INTERFACE)
    target_include_directories(${name}-internals INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/src)
    target_link_libraries(${name}-internals INTERFACE ${name})
  endif()

  if(arg_QT)
    set(autogen_dir ${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen)
    set_target_properties(${name} PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON
                                             AUTOGEN_BUILD_DIR ${autogen_dir})
    if(NOT type STREQUAL "MODULE")
      target_include_directories(${name} PUBLIC ${autogen_dir}/include)
    endif()
  endif()
endfunction()

# kestrin_add_areas(<limit variable> <folder>...): the test or benchmark folders, one area
# each. The cache variable <limit variable> (a list of folder names) limits them to some
# areas; all are added when it is empty. A name in it that is no area is an error.
function(kestrin_add_areas limit_variable)
  foreach(name ${${limit_variable}})
    if(NOT name IN_LIST ARGN)
      message(FATAL_ERROR "${limit_variable}: \"${name}\" is none of ${ARGN}")
    endif()
  endforeach()
  foreach(area ${ARGN})
    if(NOT ${limit_variable} OR area IN_LIST ${limit_variable})
      add_subdirectory(${area})
    endif()
  endforeach()
endfunction()
