# What the tests, the fuzzer and the benchmarks use of the database beyond
# the program's own entry: a file rewritten from a list, the additions and
# the deletion on a file named once, and a second reader, record by record.
# Included from the top level, so that a build of the fuzzer or of the
# benchmarks alone has it too.
add_library(phonebook_database_support STATIC
  ${CMAKE_CURRENT_LIST_DIR}/rewrite_database.cpp
  ${CMAKE_CURRENT_LIST_DIR}/contact_edit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/contact_reader.cpp
)
target_link_libraries(phonebook_database_support PUBLIC phonebook_database)
# Its headers are included from the repository root, as every support header.
target_include_directories(phonebook_database_support PRIVATE ${PROJECT_SOURCE_DIR})
phonebook_warnings(phonebook_database_support)
