# A bound on the time of reading a registry export that removes 20,000 keys:
# far above what reading its lines takes, far below the time of a pass over all
# keys for every removal.
add_test(NAME app.RegFileDeletionsStayLinear
         COMMAND test_app --gtest_filter=RegFile.TwentyThousandKeyDeletions)
set_tests_properties(app.RegFileDeletionsStayLinear PROPERTIES LABELS app TIMEOUT 10)
