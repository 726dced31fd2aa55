# The new-database, About and Help windows.
add_executable(ui_forms_tests
  unit2_about_tests.cpp
  unit3_new_database_tests.cpp
  unit4_help_tests.cpp
)
target_link_libraries(ui_forms_tests PRIVATE phonebook_ui phonebook_qt_test_main)
phonebook_warnings(ui_forms_tests)
# GCC 12's leak check at exit can crash ("Tracer caught signal 11") while it
# scans the dynamic thread-local storage it learnt of through __tls_get_addr;
# seen here once the About picture has been decoded. Not tracking those calls
# avoids it; the leak check itself stays on.
gtest_discover_tests(ui_forms_tests
  PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen
             ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=string_append::intercept_tls_get_addr=0"
  DISCOVERY_TIMEOUT 60)
