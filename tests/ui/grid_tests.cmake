# The contact table stand-in and the Windows-1251 conversion it shows through.
add_executable(ui_grid_tests
  ${CMAKE_CURRENT_LIST_DIR}/cp1251_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/grid_test.cpp
)
target_link_libraries(ui_grid_tests PRIVATE phonebook_qt_test_main phonebook_widgets Qt6::Test)
phonebook_warnings(ui_grid_tests)
gtest_discover_tests(ui_grid_tests
  PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
  DISCOVERY_TIMEOUT 60)
