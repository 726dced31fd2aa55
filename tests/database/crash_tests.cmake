# Killing a writing process at random moments: a few hundred kills per path,
# some 30 seconds in all.
add_executable(database_crash_tests
  crash_test.cpp
  state_folder.cpp
)
target_link_libraries(database_crash_tests PRIVATE phonebook_database GTest::gtest_main)
phonebook_warnings(database_crash_tests)
gtest_discover_tests(database_crash_tests PROPERTIES TIMEOUT 120)
