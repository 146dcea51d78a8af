# Adds every sub-folder of the current source folder that has a CMakeLists.txt, one area each.
# The cache variable named by LIMIT_VARIABLE (a list of folder names) limits it to some
# folders; all are added when it is empty.
function(kestrin_add_areas LIMIT_VARIABLE)
  file(GLOB areas LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(area ${areas})
    get_filename_component(area_name ${area} NAME)
    if(${LIMIT_VARIABLE} AND NOT area_name IN_LIST ${LIMIT_VARIABLE})
      continue()
    endif()
    if(IS_DIRECTORY ${area} AND EXISTS ${area}/CMakeLists.txt)
      add_subdirectory(${area})
    endif()
  endforeach()
endfunction()
