# Import, export and the printed list: the preview and the export choices
# driven through the dialog seam, the PDF read back with poppler-utils.
add_executable(ui_exchange_tests
  ${CMAKE_CURRENT_LIST_DIR}/phone_list_printer_tests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unit1_exchange_tests.cpp
)
target_link_libraries(ui_exchange_tests PRIVATE phonebook_ui phonebook_qt_test_main Qt6::Test)
phonebook_warnings(ui_exchange_tests)
gtest_discover_tests(ui_exchange_tests PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
                     DISCOVERY_TIMEOUT 60)

# Shows the import preview of a file, or writes the PDF of a database, for
# looking at them (README, "Looking at the windows without a display").
add_executable(ui_exchange_show ${CMAKE_CURRENT_LIST_DIR}/exchange_show.cpp)
target_link_libraries(ui_exchange_show PRIVATE phonebook_ui)
phonebook_warnings(ui_exchange_show)

# The pictures of the README's import and printing section are made again,
# here into the build tree, so that their script keeps working.
add_test(NAME ExchangeScreens
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/exchange_screens.sh ${CMAKE_BINARY_DIR}
                 ${CMAKE_CURRENT_BINARY_DIR}/exchange_screens)
set_tests_properties(ExchangeScreens PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
