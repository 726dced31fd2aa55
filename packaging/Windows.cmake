# The program's folder on Windows, as an installer and as a portable zip:
#
#   cmake --build BUILD --target package     (NSIS installer and zip)
#
# The folder holds Project1.exe, the Qt libraries it links, the plugins Qt
# loads at run time (the Windows platform, the native style, JPEG for the
# About picture, the printers), Qt's Russian texts and the mingw-w64 runtime
# the compiler links against. qt.conf points Qt at the plugins and texts
# beside the program, wherever the folder is put.

install(TARGETS Project1 RUNTIME DESTINATION .)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/qt.conf DESTINATION .)

set(PHONEBOOK_QT_LIBRARIES Qt6::Core Qt6::Gui Qt6::Widgets)
if(TARGET Qt6::PrintSupport)
  list(APPEND PHONEBOOK_QT_LIBRARIES Qt6::PrintSupport)
endif()
foreach(library ${PHONEBOOK_QT_LIBRARIES})
  install(FILES $<TARGET_FILE:${library}> DESTINATION .)
endforeach()

# Plugin target and the folder Qt looks for it in.
set(PHONEBOOK_QT_PLUGINS
    QWindowsIntegrationPlugin platforms
    QWindowsVistaStylePlugin styles
    QJpegPlugin imageformats
    QICOPlugin imageformats
    QWindowsPrinterSupportPlugin printsupport)
while(PHONEBOOK_QT_PLUGINS)
  list(POP_FRONT PHONEBOOK_QT_PLUGINS plugin folder)
  if(TARGET Qt6::${plugin})
    install(FILES $<TARGET_FILE:Qt6::${plugin}> DESTINATION plugins/${folder})
  endif()
endwhile()

# Qt's Russian texts are the same files on every system.
find_file(PHONEBOOK_QT_RUSSIAN qtbase_ru.qm
          PATHS /usr/share/qt6/translations NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
install(FILES ${PHONEBOOK_QT_RUSSIAN} DESTINATION translations)

# The runtime of the compiler that built the program and Qt.
foreach(runtime libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
                  OUTPUT_VARIABLE runtime_path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${runtime_path}" OR NOT EXISTS "${runtime_path}")
    message(FATAL_ERROR "${CMAKE_CXX_COMPILER} names no ${runtime}")
  endif()
  install(FILES ${runtime_path} DESTINATION .)
endforeach()

# Values reach CPack exactly as written here, quotes included.
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_GENERATOR NSIS ZIP)
set(CPACK_PACKAGE_NAME Phonebook)
set(CPACK_PACKAGE_VENDOR Quilmaro)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Телефонный справочник")
set(CPACK_PACKAGE_INSTALL_DIRECTORY Phonebook)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Phonebook)
set(CPACK_PACKAGE_FILE_NAME phonebook-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES TRUE)
# The installer's script is the program's own (NSIS.template.in beside this
# file): Russian only, no licence page, the entries pointing at
# Project1.exe at the top of the folder (CPack's own points them into a bin
# folder that is not there) and a desktop shortcut the user may leave out.
set(CPACK_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})
set(CPACK_NSIS_DISPLAY_NAME "Телефонный справочник")
set(CPACK_NSIS_PACKAGE_NAME "Телефонный справочник")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
# The script CPack writes is UTF-8 and holds Russian names: read as UTF-8,
# for a 64-bit Unicode installer, as the program is 64-bit.
set(CPACK_NSIS_EXECUTABLE_PRE_ARGUMENTS "-INPUTCHARSET UTF8 \"-XTarget amd64-unicode\"")
include(CPack)
