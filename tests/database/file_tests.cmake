# The file layer: reading, writing, safe replacing, locks, faults.
add_executable(database_file_tests
  reading_test.cpp
  search_while_reading_test.cpp
  rewrite_test.cpp
  append_test.cpp
  add_delete_test.cpp
  add_contacts_test.cpp
  undo_test.cpp
  directory_shown_test.cpp
  change_result_test.cpp
  add_many_aside_test.cpp
  change_read_test.cpp
  same_file_test.cpp
  locking_test.cpp
  io_error_test.cpp
  state_folder.cpp
  file_shape_test.cpp
  sharing_retry_test.cpp
  no_sharing_pause.cpp
  reference_operations.cpp
)
if(WIN32)
  # Sharing with another program, the native codes and the replacement's
  # refusals; the other program holds the file from a process of its own.
  target_sources(database_file_tests PRIVATE win32_file_test.cpp share_lock_win32_test.cpp)
  add_executable(file_holder file_holder.cpp)
  target_link_libraries(file_holder PRIVATE phonebook_database)
  target_link_options(file_holder PRIVATE -municode)
  add_dependencies(database_file_tests file_holder)
else()
  # Through the POSIX call table, child processes and modes.
  target_sources(database_file_tests PRIVATE
    in_place_test.cpp
    fault_injection_test.cpp
    journal_test.cpp
    broken_journal_folder_test.cpp
    refused_rename_test.cpp
    left_files_test.cpp
    share_lock_test.cpp
    share_rename_test.cpp
  )
endif()
target_link_libraries(database_file_tests PRIVATE phonebook_database_support GTest::gtest_main)
phonebook_warnings(database_file_tests)
gtest_discover_tests(database_file_tests DISCOVERY_TIMEOUT 60)
