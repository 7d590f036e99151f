# The program as a desktop installs it: the executable, the schema an empty
# register is made from, the desktop entry, the icon, the AppStream metadata,
# the manual page and the package's documents. scripts/package makes the .deb
# from what these rules install under /usr.

include(GNUInstallDirs)
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_program(GZIP_PROGRAM gzip REQUIRED)

set(WOKANDOR_APP_ID pl.wokandor.Wokandor)
set(PACKAGE_SOURCE "${CMAKE_SOURCE_DIR}/package")
set(PACKAGE_BUILD "${CMAKE_BINARY_DIR}/package")

# The icon is drawn once, as SVG; its PNG sizes are rendered from it.
set(ICON_PNGS)
foreach(size 48 256)
  set(png "${CMAKE_BINARY_DIR}/icons/${size}/${WOKANDOR_APP_ID}.png")
  add_custom_command(OUTPUT "${png}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/icons/${size}"
    COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o "${png}" "${PACKAGE_SOURCE}/${WOKANDOR_APP_ID}.svg"
    DEPENDS "${PACKAGE_SOURCE}/${WOKANDOR_APP_ID}.svg"
    COMMENT "Icon ${size} px"
    VERBATIM)
  list(APPEND ICON_PNGS "${png}")
  install(FILES "${png}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
endforeach()
# The windows carry the same icon.
qt_add_resources(Wokandor icons PREFIX "/" BASE "${CMAKE_BINARY_DIR}" FILES ${ICON_PNGS})

# The manual page and the package's change log, compressed as Debian keeps them.
set(MANPAGE "${PACKAGE_BUILD}/wokandor.1.gz")
set(CHANGELOG "${PACKAGE_BUILD}/changelog.gz")
add_custom_command(OUTPUT "${MANPAGE}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${PACKAGE_BUILD}"
  COMMAND sh -c "${GZIP_PROGRAM} -9n < \"$1\" > \"$2\"" sh "${PACKAGE_SOURCE}/wokandor.1" "${MANPAGE}"
  DEPENDS "${PACKAGE_SOURCE}/wokandor.1"
  VERBATIM)
add_custom_command(OUTPUT "${CHANGELOG}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${PACKAGE_BUILD}"
  COMMAND sh -c "${GZIP_PROGRAM} -9n < \"$1\" > \"$2\"" sh "${PACKAGE_SOURCE}/changelog" "${CHANGELOG}"
  DEPENDS "${PACKAGE_SOURCE}/changelog"
  VERBATIM)
add_custom_target(desktopfiles ALL DEPENDS ${ICON_PNGS} "${MANPAGE}" "${CHANGELOG}")

install(PROGRAMS "$<TARGET_FILE:Wokandor>" DESTINATION "${CMAKE_INSTALL_BINDIR}" RENAME wokandor)
install(FILES "${CMAKE_SOURCE_DIR}/db/schema.sql" DESTINATION "${CMAKE_INSTALL_DATADIR}/wokandor")
install(FILES "${PACKAGE_SOURCE}/${WOKANDOR_APP_ID}.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${PACKAGE_SOURCE}/${WOKANDOR_APP_ID}.svg" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
install(FILES "${PACKAGE_SOURCE}/${WOKANDOR_APP_ID}.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
install(FILES "${MANPAGE}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${PACKAGE_SOURCE}/copyright" "${CHANGELOG}" DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/wokandor")

# The version the package is built with, for scripts/package.
file(WRITE "${PACKAGE_BUILD}/version" "${PROJECT_VERSION}\n")
