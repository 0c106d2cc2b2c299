# Local time in a zone with summer time: the test reads the zone from TZ, which
# is set here for its process alone (the other tests keep the station's zone).
add_test(NAME platform.LocalTimeInParis
         COMMAND test_platform --gtest_filter=LocalTime.CentralEuropeanSummerAndWinterTime)
set_tests_properties(platform.LocalTimeInParis PROPERTIES LABELS platform
                     ENVIRONMENT TZ=Europe/Paris)
