# Installing the program as a desktop user expects it, and the Debian package.
#
#   cmake --install BUILD --prefix /usr/local
#   cmake --build BUILD --target package        (or: cpack --config BUILD/CPackConfig.cmake)
#
# The program goes into the package's own folder, lib/phonebook/, under the
# name it has always had (its error boxes take their caption from it); the
# command is bin/phonebook, a link to it, as Project1 alone could clash with
# other programs. The desktop entry goes to share/applications/, the icon
# into the hicolor theme, so that it appears in the desktop's menu, and the
# AppStream metainfo to share/metainfo/, so that software centres list it.
include(GNUInstallDirs)

set(PHONEBOOK_PROGRAM_DIR lib/phonebook)
install(TARGETS Project1 RUNTIME DESTINATION ${PHONEBOOK_PROGRAM_DIR})
# A relative link, so that the tree works under any prefix.
file(CREATE_LINK ../${PHONEBOOK_PROGRAM_DIR}/Project1 ${PROJECT_BINARY_DIR}/phonebook SYMBOLIC)
install(FILES ${PROJECT_BINARY_DIR}/phonebook DESTINATION ${CMAKE_INSTALL_BINDIR})

# The desktop entry, the metainfo and the icon are named by the desktop id
# (PHONEBOOK_APP_ID, set with the program's target).
configure_file(${CMAKE_CURRENT_LIST_DIR}/phonebook.desktop.in
               ${PROJECT_BINARY_DIR}/${PHONEBOOK_APP_ID}.desktop @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/${PHONEBOOK_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${CMAKE_CURRENT_LIST_DIR}/phonebook.metainfo.xml.in
               ${PROJECT_BINARY_DIR}/${PHONEBOOK_APP_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/${PHONEBOOK_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/ui/images/phonebook-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${PHONEBOOK_APP_ID}.png)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME phonebook)
set(CPACK_PACKAGE_VENDOR "example.org")
set(CPACK_PACKAGE_CONTACT "Phonebook maintainers <phonebook@example.org>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Телефонный справочник: a small telephone directory")
set(CPACK_PACKAGE_DESCRIPTION
    "A desktop telephone directory for one user with a Russian interface. Contacts \
(an organisation, department or person and a telephone number) are kept in a plain \
Windows-1251 text file and shown in a table sorted by name, with exact and as-you-type \
search.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://example.org/phonebook")
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The shared libraries the program links (Debian's Qt 6 Widgets, PrintSupport, Gui and
# Core, the C++ runtime) come from dpkg-shlibdeps; what it loads or reads at
# run time without linking is named here: the platform plugins, Qt's Russian
# texts and the fonts that stand in for the windows' families.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, qt6-translations-l10n, fonts-liberation, fonts-urw-base35")
include(CPack)
