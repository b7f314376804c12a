# brondel_add_test_shards(<target> <count>): runs a test program of many
# short cases as <count> tests, each one process running its share of the
# cases (gtest's sharding), named <target>/<i>. One process per case, as
# test discovery gives, costs more than the cases themselves (under the
# sanitizers above all); a failure still names its case in the output.
function(brondel_add_test_shards target count)
  math(EXPR last "${count} - 1")
  foreach(index RANGE ${last})
    add_test(NAME ${target}/${index} COMMAND ${target})
    set_tests_properties(${target}/${index} PROPERTIES ENVIRONMENT
      "GTEST_TOTAL_SHARDS=${count};GTEST_SHARD_INDEX=${index}")
  endforeach()
endfunction()
