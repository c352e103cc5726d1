# Install rules: programs in bin/, our shared libraries and plug-ins in
# lib/tractview/, the sample project with its pages and pictures in
# share/tractview/, manual pages in share/man/, and the desktop entry, icon and
# project file type where desktops look for them. The installed programs find
# their folders from where they run (platform/sys/InstallLayout.h names the
# same two folders), so one tree works under /usr, /usr/local or any folder.

include(GNUInstallDirs)

set(TRACTVIEW_INSTALL_LIBDIR lib/tractview)
set(TRACTVIEW_INSTALL_DATADIR share/tractview)

# A shared library finds the others beside it; a program finds them under its prefix.
set(TRACTVIEW_LIBRARY_RPATH "$ORIGIN")
set(TRACTVIEW_PROGRAM_RPATH "$ORIGIN/../${TRACTVIEW_INSTALL_LIBDIR}")

# tractview_install_library(<target>): a shared library or plug-in of ours.
function(tractview_install_library target)
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "${TRACTVIEW_LIBRARY_RPATH}")
  install(TARGETS ${target} LIBRARY DESTINATION ${TRACTVIEW_INSTALL_LIBDIR})
endfunction()

# tractview_install_program(<target> MANPAGE <file.1>): a program and its
# manual page (roff source beside the program's CMakeLists.txt, gzipped as
# Debian wants it). The program answers --version with TRACTVIEW_VERSION.
function(tractview_install_program target)
  cmake_parse_arguments(ARG "" "MANPAGE" "" ${ARGN})
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "${TRACTVIEW_PROGRAM_RPATH}")
  target_compile_definitions(${target} PRIVATE TRACTVIEW_VERSION="${PROJECT_VERSION}")
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(ARG_MANPAGE)
    get_filename_component(page ${ARG_MANPAGE} NAME)
    string(REGEX MATCH "[0-9]$" section ${page})
    set(source ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_MANPAGE})
    set(gzipped ${CMAKE_BINARY_DIR}/man/${page}.gz)
    add_custom_command(OUTPUT ${gzipped}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND gzip -9 -n -c ${source} > ${gzipped}
      DEPENDS ${source}
      COMMENT "Compressing the manual page ${page}")
    add_custom_target(${target}_manpage ALL DEPENDS ${gzipped})
    install(FILES ${gzipped} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
  endif()
endfunction()

# The desktop entry, its icon and the project file type, once for the viewer.
function(tractview_install_desktop_files)
  set(desktop ${CMAKE_SOURCE_DIR}/setup/desktop)
  install(FILES ${desktop}/tractview.desktop DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
  install(FILES ${desktop}/tractview.svg
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps)
  install(FILES ${desktop}/tractview-project.xml
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/mime/packages RENAME tractview.xml)
endfunction()

# The installed tree tried from a temporary prefix: called once every room has
# made its targets.
function(tractview_add_install_test)
  if(NOT TRACTVIEW_TESTS OR NOT TARGET tractview OR NOT TARGET dsinfo OR NOT TARGET draftsrc
     OR NOT TARGET sample_db)
    return()
  endif()
  add_test(NAME installed_tree
    COMMAND bash ${CMAKE_SOURCE_DIR}/setup/tests/installed_tree.sh
            ${CMAKE_BINARY_DIR} $<TARGET_FILE:tractview> ${CMAKE_SOURCE_DIR}/sample)
  set_tests_properties(installed_tree PROPERTIES LABELS install TIMEOUT 900)
endfunction()
