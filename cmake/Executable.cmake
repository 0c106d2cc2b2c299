# The agent's executable, and its window as a module loaded at run time
# (src/app/view/ViewModule.h): the agent without a window never maps FLTK or
# the X11 libraries.
find_package(FLTK REQUIRED)
find_package(X11 REQUIRED)

# The executable holds the whole agent and exports its symbols, so that the
# module uses the executable's model, logger and clock instead of copies.
# ViewLoader.cpp, the part of view/ that loads the module, is built in.
set(korvane_view_loader ${CMAKE_SOURCE_DIR}/src/app/view/ViewLoader.cpp)
add_executable(korvane ${CMAKE_SOURCE_DIR}/src/app/main.cpp ${korvane_view_loader})
# view/ is the top layer: it sees the whole source tree.
target_include_directories(korvane PRIVATE ${CMAKE_SOURCE_DIR}/src)
# The whole layers, not only what the executable calls itself: the module's
# calls into them must find every symbol it needs when it is loaded.
target_link_libraries(korvane PRIVATE korvane_app)
set_target_properties(korvane PROPERTIES ENABLE_EXPORTS ON
                                         RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
korvane_add_versioned(korvane)

# The window module, beside the executable: korvane_view.so. It links FLTK and
# X11 and nothing of ours: every symbol of the agent it uses is left undefined
# and resolved against the executable when it is loaded. (A Windows DLL cannot
# leave them undefined: there it links the executable's import library.)
file(GLOB korvane_view_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/app/view/*.cpp)
list(REMOVE_ITEM korvane_view_srcs ${korvane_view_loader})
add_library(korvane_view MODULE ${korvane_view_srcs})
target_include_directories(korvane_view PRIVATE
  ${CMAKE_SOURCE_DIR}/src $<TARGET_PROPERTY:PkgConfig::PUGIXML,INTERFACE_INCLUDE_DIRECTORIES>
  ${FLTK_INCLUDE_DIR} ${X11_INCLUDE_DIR})
target_link_libraries(korvane_view PRIVATE ${FLTK_BASE_LIBRARY} ${X11_LIBRARIES})
set_target_properties(korvane_view PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
# Building the agent builds its window.
add_dependencies(korvane korvane_view)
