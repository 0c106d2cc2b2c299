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
