# The handbook: HTML pages made from the Markdown sources in doc/handbook by
# doc/build_handbook.py (python3-markdown), with pictures of the program's
# real windows, which handbookshots takes on a small demo register. A window
# that changes changes its picture at the next build. The pages lie in
# doc/handbook beside the executable, where the program finds them, and the
# package installs them under /usr/share/doc/wokandor/handbook.

# Debian's own interpreter, which python3-markdown serves (another python3
# may come first on the path).
find_program(DEBIAN_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)

add_executable(handbookshots doc/shots.cpp)
target_link_libraries(handbookshots PRIVATE wokandor_app wokandor_strict)

set(HANDBOOK_WORK "${CMAKE_BINARY_DIR}/doc/work")
set(HANDBOOK "${CMAKE_BINARY_DIR}/doc/handbook")
set(HANDBOOK_PICTURES_DONE "${HANDBOOK_WORK}/pictures.done")
file(GLOB HANDBOOK_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/doc/handbook/*.md")

add_custom_command(OUTPUT "${HANDBOOK_PICTURES_DONE}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${HANDBOOK_WORK}"
  COMMAND ${CMAKE_COMMAND} -E rm -f "${HANDBOOK_WORK}/demo.gdb"
  COMMAND demodata --cases 300 "${HANDBOOK_WORK}/demo.gdb"
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen LANG=pl_PL.UTF-8
          $<TARGET_FILE:handbookshots> "${HANDBOOK_WORK}/demo.gdb" "${HANDBOOK}/obrazy"
  COMMAND ${CMAKE_COMMAND} -E rm -f "${HANDBOOK_WORK}/demo.gdb"
  COMMAND ${CMAKE_COMMAND} -E touch "${HANDBOOK_PICTURES_DONE}"
  DEPENDS handbookshots demodata
  COMMENT "Handbook: pictures of the windows"
  VERBATIM)
add_custom_command(OUTPUT "${HANDBOOK}/index.html"
  COMMAND ${DEBIAN_PYTHON3} "${CMAKE_SOURCE_DIR}/doc/build_handbook.py" "${CMAKE_SOURCE_DIR}/doc/handbook" "${HANDBOOK}"
  DEPENDS ${HANDBOOK_SOURCES} "${CMAKE_SOURCE_DIR}/doc/build_handbook.py" "${HANDBOOK_PICTURES_DONE}"
  COMMENT "Handbook: pages"
  VERBATIM)
add_custom_target(handbook ALL DEPENDS "${HANDBOOK}/index.html")

install(DIRECTORY "${HANDBOOK}/" DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/wokandor/handbook")
# Registered with doc-base, so documentation browsers list it.
install(FILES "${CMAKE_SOURCE_DIR}/package/wokandor-handbook.doc-base"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/doc-base" RENAME wokandor-handbook)
