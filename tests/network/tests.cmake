# Private networks for the ICMP tests: network namespaces that hold only
# loopback, or test hosts joined by a router, so that no test packet leaves the
# machine. They need root (CI runs as root); elsewhere the tests say why they
# skip. Network namespaces are a Linux feature: nothing here is built for
# Windows.
if(WIN32)
  return()
endif()

# A child process in a network namespace of its own, and an ICMP responder.
add_library(korvane_netkit STATIC ${CMAKE_CURRENT_LIST_DIR}/PrivateNetwork.cpp)
target_link_libraries(korvane_netkit PUBLIC korvane_testkit)
target_link_libraries(test_platform PRIVATE korvane_netkit)

add_executable(icmp_responder ${CMAKE_CURRENT_LIST_DIR}/icmp_responder.cpp)
target_link_libraries(icmp_responder PRIVATE korvane_netkit)

# The real agent pings in namespaces: loopback, a test host behind a router,
# no reply, destination unreachable, time exceeded, an answer of another type,
# a name that does not resolve, and a station that allows no ICMP socket. The
# status files' result lines are compared byte for byte. Status 77: skipped.
if(TARGET korvane)
  korvane_script_test(network.PingInNamespaces ping_test.sh network 120 $<TARGET_FILE:korvane>
                      $<TARGET_FILE:icmp_responder> PROPERTIES SKIP_RETURN_CODE 77)
endif()
