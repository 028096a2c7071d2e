# Installing (cmake --install BUILD [--prefix P], default prefix /usr/local):
#   bin/kolmira, bin/kolmira-bench
#   share/applications/kolmira.desktop             the desktop entry
#   share/icons/hicolor/32x32/apps/kolmira.png     its icon, made at build time
#   share/pixmaps/kolmira.xpm                      the same icon for older menus
#   share/man/man1/kolmira.1, kolmira-bench.1      the manual pages
include(GNUInstallDirs)

# The PNG comes from the program's own XPM, by a small tool of ours: libXpm
# (which the backend needs anyway) reads it, the tool writes the PNG, so no
# image program is needed at build time.
add_executable(kolmira-xpm-to-png ${CMAKE_CURRENT_LIST_DIR}/tools/XpmToPng.cpp)
target_link_libraries(kolmira-xpm-to-png PRIVATE PkgConfig::XPM)
set(KOLMIRA_ICON_XPM "${PROJECT_SOURCE_DIR}/res/mainicon.xpm")
set(KOLMIRA_ICON_PNG "${PROJECT_BINARY_DIR}/icons/kolmira.png")
add_custom_command(
  OUTPUT "${KOLMIRA_ICON_PNG}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${PROJECT_BINARY_DIR}/icons"
  COMMAND kolmira-xpm-to-png "${KOLMIRA_ICON_XPM}" "${KOLMIRA_ICON_PNG}"
  DEPENDS kolmira-xpm-to-png "${KOLMIRA_ICON_XPM}"
  COMMENT "Making the 32x32 PNG icon from res/mainicon.xpm")
add_custom_target(kolmira-icon ALL DEPENDS "${KOLMIRA_ICON_PNG}")

# The manual pages name the project's version.
set(KOLMIRA_MAN_PAGES "")
foreach(page kolmira.1 kolmira-bench.1)
  configure_file("${PROJECT_SOURCE_DIR}/docs/man/${page}.in" "${PROJECT_BINARY_DIR}/man/${page}" @ONLY)
  list(APPEND KOLMIRA_MAN_PAGES "${PROJECT_BINARY_DIR}/man/${page}")
endforeach()

install(TARGETS kolmira kolmira-bench RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES "${PROJECT_SOURCE_DIR}/res/kolmira.desktop"
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES "${KOLMIRA_ICON_PNG}" DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps)
install(FILES "${KOLMIRA_ICON_XPM}" DESTINATION ${CMAKE_INSTALL_DATADIR}/pixmaps RENAME kolmira.xpm)
install(FILES ${KOLMIRA_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
