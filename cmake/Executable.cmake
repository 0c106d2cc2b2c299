# The agent's executable: the application layer, and the FLTK window as the
# only GUI part.
find_package(FLTK REQUIRED)
find_package(X11 REQUIRED)

file(GLOB korvane_view_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/app/view/*.cpp)
add_library(korvane_view STATIC ${korvane_view_srcs})
# The view sees the whole source tree: it is the top layer.
target_include_directories(korvane_view PUBLIC ${CMAKE_SOURCE_DIR}/src
                                        PRIVATE ${FLTK_INCLUDE_DIR} ${X11_INCLUDE_DIR})
target_link_libraries(korvane_view PUBLIC korvane_app ${FLTK_BASE_LIBRARY} ${X11_LIBRARIES})

add_executable(korvane ${CMAKE_SOURCE_DIR}/src/app/main.cpp)
target_link_libraries(korvane PRIVATE korvane_view)
korvane_add_versioned(korvane)
# The program and its configuration live side by side in the build directory.
set_target_properties(korvane PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
