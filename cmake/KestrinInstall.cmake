# Installation and the Debian package.
#
#   <prefix>/bin/kestrin
#   <prefix>/lib/<triplet>/kestrin/libkestrin-*.so.<major>   the framework's libraries, private
#   <prefix>/lib/<triplet>/kestrin/plugins/*.so            plug-in libraries, loaded at start-up
#   <prefix>/share/kestrin/bitmaps/            KestrinBitmapDir (textures, icons)
#   <prefix>/share/applications/kestrin.desktop, icons/hicolor/scalable/apps/kestrin.svg
#   <prefix>/share/mime/packages/kestrin.xml   .kstp project files
#   <prefix>/share/man/man1/kestrin.1.gz, share/bash-completion/completions/kestrin
#   <prefix>/share/doc/kestrin/copyright, changelog.gz
#
# The libraries are the program's own, in a private folder that no other program links from,
# so the system's linker cache is never asked for them. The core finds the plug-in and bitmap
# folders from its own library, and every binary finds the libraries by a run path relative
# to itself, so an installed tree works wherever it is put (a package unpacked with `dpkg -x`
# included).

if(CMAKE_LIBRARY_ARCHITECTURE)
  set(kestrin_private_libdir lib/${CMAKE_LIBRARY_ARCHITECTURE}/kestrin)
else()
  set(kestrin_private_libdir lib/kestrin)
endif()
file(RELATIVE_PATH kestrin_bin_to_libs /usr/bin /usr/${kestrin_private_libdir})
set_target_properties(kestrin PROPERTIES INSTALL_RPATH "$ORIGIN/${kestrin_bin_to_libs}")
install(TARGETS kestrin RUNTIME DESTINATION bin)

# Every shared library of the project goes to the private folder, versioned, every module
# built into the plug-in folder to its plugins/ (one folder below the libraries it links).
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
      set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN"
                            VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
      install(TARGETS ${target} LIBRARY DESTINATION ${kestrin_private_libdir} NAMELINK_SKIP)
    elseif(type STREQUAL "MODULE_LIBRARY" AND output STREQUAL KESTRIN_PLUGIN_DIR)
      set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/..")
      install(TARGETS ${target} LIBRARY DESTINATION ${kestrin_private_libdir}/plugins)
    endif()
  endforeach()
endwhile()

set(kestrin_install_files ${CMAKE_CURRENT_LIST_DIR}/install)
install(DIRECTORY ${KESTRIN_BITMAP_DIR}/ DESTINATION share/kestrin/bitmaps)
install(FILES ${kestrin_install_files}/kestrin.desktop DESTINATION share/applications)
install(FILES ${kestrin_install_files}/kestrin.svg
        DESTINATION share/icons/hicolor/scalable/apps)
install(FILES ${kestrin_install_files}/kestrin-mime.xml DESTINATION share/mime/packages
        RENAME kestrin.xml)

# The manual page and the bash completion come from the installed program's own help
# (kestrin-docs.sh, with help2man), made when the tree is installed or packaged.
set(kestrin_docs ${CMAKE_BINARY_DIR}/install-docs)
install(CODE "execute_process(COMMAND ${kestrin_install_files}/kestrin-docs.sh
                \"$<TARGET_FILE:kestrin>\" ${kestrin_docs} COMMAND_ERROR_IS_FATAL ANY)")
install(FILES ${kestrin_docs}/kestrin.1.gz DESTINATION share/man/man1)
install(FILES ${kestrin_docs}/kestrin DESTINATION share/bash-completion/completions)

# The Debian copyright file and the changelog, compressed as Debian's policy asks.
install(FILES ${kestrin_install_files}/copyright DESTINATION share/doc/kestrin)
# The program reads the package list of the system it runs on when asked to (read only).
install(FILES ${kestrin_install_files}/lintian-overrides DESTINATION share/lintian/overrides
        RENAME kestrin)
install(CODE "execute_process(COMMAND gzip -9nc ${kestrin_install_files}/changelog
                OUTPUT_FILE ${kestrin_docs}/changelog.gz COMMAND_ERROR_IS_FATAL ANY)")
install(FILES ${kestrin_docs}/changelog.gz DESTINATION share/doc/kestrin)

# `cpack` (in the build folder) makes build/<preset>/kestrin_<version>_<arch>.deb. The
# package's dependencies come from the libraries the binaries link (dpkg-shlibdeps).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrin)
set(CPACK_PACKAGE_VENDOR "Kestrin Team")
set(CPACK_PACKAGE_CONTACT "Kestrin Team <kestrin-team@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "graph visualisation: hierarchies, treemaps, node-link diagrams")
set(CPACK_PACKAGE_DESCRIPTION
    "Kestrin shows graphs as hierarchies and as node-link diagrams. Its
Hierarchy explorer builds a tree over any graph, from node properties,
from the graph's subgraphs or from the graph itself, and draws it as a
squarified treemap, a Voronoi (geo) treemap, a sunburst, a bubble tree,
a tidy tree or a radial tree, with bundled edges.
.
The desktop workspace opens GraphML, DOT, GML, CSV, JSON, Debian package
lists, directories and Kestrin projects, with drill-down, search,
colouring by property and a details list. The batch commands lay out,
bundle, draw and render graphs to PNG, SVG, PDF or an interactive HTML
page.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY kestrin)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The framework's own libraries are private to the package: dpkg-shlibdeps looks for them
# in the build's library folder instead of asking the system for them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, desktop-file-utils, bash-completion")
set(CPACK_STRIP_FILES ON)
include(CPack)
