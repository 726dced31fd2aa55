# The file layer: reading, writing, safe replacing, locks, faults.
add_executable(database_file_tests
  reading_test.cpp
  rewrite_test.cpp
  in_place_test.cpp
  append_test.cpp
  add_delete_test.cpp
  add_contacts_test.cpp
  undo_test.cpp
  directory_shown_test.cpp
  locking_test.cpp
  fault_injection_test.cpp
  journal_test.cpp
  refused_rename_test.cpp
  left_files_test.cpp
  io_error_test.cpp
  state_folder.cpp
  database_form_test.cpp
  reference_operations.cpp
)
target_link_libraries(database_file_tests PRIVATE phonebook_database GTest::gtest_main)
phonebook_warnings(database_file_tests)
gtest_discover_tests(database_file_tests)
