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
