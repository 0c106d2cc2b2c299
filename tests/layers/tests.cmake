# The layering holds in the build: each probe includes one header from the
# layer it may not see and must fail to compile with that header not found;
# the control probe, a header from below, must compile.
set(korvane_layer_probes
    # probe source           built as part of   header it must not find
    "checks_includes_app     korvane_checks     app/Korvane01.h"
    "checks_includes_delivery korvane_checks    delivery/uKorvane_ConfigCheckerIntf.h"
    "delivery_includes_app   korvane_delivery   app/Korvane01.h"
    "config_includes_app     korvane_config     app/Korvane01.h"
    "config_includes_checks  korvane_config     checks/CheckRun.h"
    "base_includes_platform  korvane_base       platform/Clock.h"
    "platform_includes_support korvane_platform support/Global_File.h"
    "app_includes_view       korvane_app        app/view/MainWindow.h"
    "checks_includes_config  korvane_checks     -")
foreach(entry ${korvane_layer_probes})
  string(REGEX REPLACE " +" ";" entry "${entry}")
  list(GET entry 0 probe)
  list(GET entry 1 layer)
  list(GET entry 2 header)
  add_library(layer_probe_${probe} OBJECT EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/${probe}.cpp)
  target_link_libraries(layer_probe_${probe} PRIVATE ${layer})
  add_test(NAME layers.${probe}
           COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target layer_probe_${probe})
  if(header STREQUAL "-")
    set_tests_properties(layers.${probe} PROPERTIES LABELS layers RESOURCE_LOCK build_tree)
  else()
    set_tests_properties(layers.${probe} PROPERTIES LABELS layers RESOURCE_LOCK build_tree
                         PASS_REGULAR_EXPRESSION "${header}: No such file or directory")
  endif()
endforeach()
