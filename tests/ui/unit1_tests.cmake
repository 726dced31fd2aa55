# unit1 tests
