# The agent's executable: the core, and the FLTK window as its only GUI part.
find_package(FLTK REQUIRED)
find_package(X11 REQUIRED)

file(GLOB korvane_view_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/app/view/*.cpp)
add_executable(korvane ${CMAKE_SOURCE_DIR}/src/app/main.cpp ${korvane_view_srcs})
target_include_directories(korvane PRIVATE ${FLTK_INCLUDE_DIR} ${X11_INCLUDE_DIR})
target_link_libraries(korvane PRIVATE korvane_core ${FLTK_BASE_LIBRARY} ${X11_LIBRARIES})
korvane_add_versioned(korvane)
# The program and its configuration live side by side in the build directory.
set_target_properties(korvane PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
