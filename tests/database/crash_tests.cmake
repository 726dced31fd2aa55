# Killing a writing process at random moments: a few hundred kills per path,
# some 30 seconds in all. On POSIX the writers are forked children killed
# with SIGKILL; on Windows a writer program of its own, ended with
# TerminateProcess.
if(WIN32)
  add_executable(database_crash_tests win32_crash_test.cpp state_folder.cpp)
  add_executable(crash_writer crash_writer.cpp)
  target_link_libraries(crash_writer PRIVATE phonebook_database_support)
  target_link_options(crash_writer PRIVATE -municode)
  phonebook_warnings(crash_writer)
  add_dependencies(database_crash_tests crash_writer)
else()
  add_executable(database_crash_tests crash_test.cpp shared_journal_test.cpp state_folder.cpp)
endif()
target_link_libraries(database_crash_tests PRIVATE phonebook_database_support GTest::gtest_main)
phonebook_warnings(database_crash_tests)
gtest_discover_tests(database_crash_tests PROPERTIES TIMEOUT 120)
