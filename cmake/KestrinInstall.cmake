# Installation and the Debian package.
#
#   <prefix>/bin/kestrin
#   <prefix>/lib/libkestrin-*.so               the framework's libraries
#   <prefix>/lib/kestrin/plugins/*.so          plug-in libraries, loaded at start-up
#   <prefix>/share/kestrin/bitmaps/            KestrinBitmapDir (textures, icons)
#   <prefix>/share/applications/kestrin.desktop, icons/hicolor/scalable/apps/kestrin.svg
#   <prefix>/share/mime/packages/kestrin.xml   .kstp project files
#
# The core finds the plug-in and bitmap folders next to its own library, and every binary
# finds the libraries by a run path relative to itself, so an installed tree works wherever
# it is put (a package unpacked with `dpkg -x` included).

set_target_properties(kestrin PROPERTIES INSTALL_RPATH "$ORIGIN/../lib")
install(TARGETS kestrin RUNTIME DESTINATION bin)

# Every shared library of the project goes to lib/, every module built into the plug-in
# folder to lib/kestrin/plugins/ (two folders below the libraries it links).
set(pending_dirs ${CMAKE_SOURCE_DIR})
while(pending_dirs)
  list(POP_FRONT pending_dirs dir)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  list(APPEND pending_dirs ${subdirs})
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    get_target_property(output ${target} LIBRARY_OUTPUT_DIRECTORY)
    if(type STREQUAL "SHARED_LIBRARY")
      set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
      install(TARGETS ${target} LIBRARY DESTINATION lib)
    elseif(type STREQUAL "MODULE_LIBRARY" AND output STREQUAL KESTRIN_PLUGIN_DIR)
      set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/../..")
      install(TARGETS ${target} LIBRARY DESTINATION lib/kestrin/plugins)
    endif()
  endforeach()
endwhile()

install(DIRECTORY ${KESTRIN_BITMAP_DIR}/ DESTINATION share/kestrin/bitmaps)
set(kestrin_install_files ${CMAKE_CURRENT_LIST_DIR}/install)
install(FILES ${kestrin_install_files}/kestrin.desktop DESTINATION share/applications)
install(FILES ${kestrin_install_files}/kestrin.svg
        DESTINATION share/icons/hicolor/scalable/apps)
install(FILES ${kestrin_install_files}/kestrin-mime.xml DESTINATION share/mime/packages
        RENAME kestrin.xml)

# `cpack` (in the build folder) makes build/<preset>/kestrin_<version>_<arch>.deb. The
# package's dependencies come from the libraries the binaries link (dpkg-shlibdeps).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrin)
set(CPACK_PACKAGE_VENDOR "Kestrin Team")
set(CPACK_PACKAGE_CONTACT "Kestrin Team <kestrin@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "graph visualisation: hierarchies, treemaps, node-link diagrams")
set(CPACK_PACKAGE_INSTALL_DIRECTORY kestrin)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The framework's own libraries are private to the package: dpkg-shlibdeps looks for them
# in the build's library folder instead of asking the system for them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, desktop-file-utils")
set(CPACK_STRIP_FILES ON)
include(CPack)
