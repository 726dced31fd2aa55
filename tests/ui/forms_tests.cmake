# The new-database, About and Help windows.
add_executable(ui_forms_tests
  unit2_about_tests.cpp
  unit3_new_database_tests.cpp
  unit4_help_tests.cpp
)
target_link_libraries(ui_forms_tests PRIVATE phonebook_ui phonebook_qt_test_main)
phonebook_warnings(ui_forms_tests)
# The sanitizer's tracking of dynamic thread-local storage mistakes a range
# when Qt's JPEG plugin is in the process (GCC 12, glibc 2.36) and the leak
# check at exit crashes; the check itself stays on.
gtest_discover_tests(ui_forms_tests
  PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen
             ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=string_append::intercept_tls_get_addr=0"
  DISCOVERY_TIMEOUT 60)

# Shows the three windows on whatever display there is, for looking at them;
# tests/ui/forms_screens.sh photographs them under a virtual display.
add_executable(ui_forms_show forms_show.cpp)
target_link_libraries(ui_forms_show PRIVATE phonebook_ui)
phonebook_warnings(ui_forms_show)
