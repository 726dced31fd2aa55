# Sort order, the code page, lower-casing, searches, the change history and
# the vector kernels: no file access.
add_executable(database_logic_tests
  selection_sort_test.cpp
  cp1251_test.cpp
  search_test.cpp
  change_history_test.cpp
  scan_kernels_test.cpp
  work_beside_test.cpp
)
target_link_libraries(database_logic_tests PRIVATE phonebook_database_support GTest::gtest_main)
phonebook_warnings(database_logic_tests)
gtest_discover_tests(database_logic_tests DISCOVERY_TIMEOUT 60)
