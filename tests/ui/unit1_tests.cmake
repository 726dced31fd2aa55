# The main window, driven through its real widgets.
add_executable(ui_unit1_tests
  unit1_window_tests.cpp
  unit1_startup_tests.cpp
  unit1_listing_tests.cpp
  unit1_edit_tests.cpp
  unit1_table_edit_tests.cpp
  unit1_search_tests.cpp
  unit1_search_keys_tests.cpp
  unit1_commands_tests.cpp
  unit1_view_tests.cpp
  unit1_database_window_tests.cpp
  unit1_keyboard_tests.cpp
  unit1_undo_tests.cpp
  unit1_error_box_tests.cpp
  unit1_notes_tests.cpp
  unit1_window_fill_tests.cpp
  unit1_sharing_tests.cpp
  unit1_file_dialog_tests.cpp
  unit1_change_note_tests.cpp
  error_box_text_test.cpp
)
target_link_libraries(ui_unit1_tests PRIVATE phonebook_ui phonebook_qt_test_main Qt6::Test)
phonebook_warnings(ui_unit1_tests)
gtest_discover_tests(ui_unit1_tests PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
                     DISCOVERY_TIMEOUT 60)
