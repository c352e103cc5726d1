# The Debian package: CPack's DEB generator over the install rules, with the
# dependencies dpkg-shlibdeps finds in the libraries linked and maintainer
# scripts that register the plug-ins in the machine's registry.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tractview)
set(CPACK_PACKAGE_VENDOR "The tractview developers")
set(CPACK_PACKAGE_CONTACT "Tractview Developers <tractview@lists.example.org>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The plug-ins and shared libraries link to each other inside the package
# (relative to the staging folder dpkg-shlibdeps runs in).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS usr/${TRACTVIEW_INSTALL_LIBDIR})
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-qpa-plugins, fonts-liberation2")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "odbc-postgresql, libsqliteodbc, postgresql-postgis")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "map viewer for mineral resource assessments")
# The body under the summary line; CPack indents it and marks the empty line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "tractview shows the maps and views of a mineral resource assessment:
permissive tracts, known deposits and the geology behind them. It
identifies, finds, queries, selects, charts, exports and prints, and
explains each tract with its rationale page.

The package also holds the data-source plug-ins (CAD drawings in DXF, DGN
and DWG; ODBC attribute tables; a spatial database server on
PostgreSQL/PostGIS), registered for every user of the machine, the
command-line tool dsinfo, and a sample assessment project.")

# Maintainer scripts, with the installed folders filled in.
set(TRACTVIEW_PACKAGE_PREFIX ${CPACK_PACKAGING_INSTALL_PREFIX})
set(TRACTVIEW_MACHINE_REGISTRY /var/lib/tractview/registry)
set(scripts)
foreach(script postinst prerm postrm)
  configure_file(${CMAKE_SOURCE_DIR}/setup/debian/${script}.in
                 ${CMAKE_BINARY_DIR}/debian/${script} @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                  GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  list(APPEND scripts ${CMAKE_BINARY_DIR}/debian/${script})
endforeach()
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${scripts})
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# What Debian wants beside every package: the copyright and a changelog.
set(doc ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_PACKAGE_NAME})
configure_file(${CMAKE_SOURCE_DIR}/setup/debian/changelog.in ${CMAKE_BINARY_DIR}/debian/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/debian/changelog.Debian.gz
  COMMAND gzip -9 -n -c ${CMAKE_BINARY_DIR}/debian/changelog > ${CMAKE_BINARY_DIR}/debian/changelog.Debian.gz
  DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog)
add_custom_target(package_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog.Debian.gz)
install(FILES ${CMAKE_SOURCE_DIR}/setup/debian/copyright
              ${CMAKE_BINARY_DIR}/debian/changelog.Debian.gz
        DESTINATION ${doc})

include(CPack)
