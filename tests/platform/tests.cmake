# The POSIX platform layer converts names with the support library's code-page
# helpers: name the support library after it so that the linker finds them even
# when a platform test uses nothing else of it.
if(TARGET test_platform)
  target_link_libraries(test_platform PRIVATE korvane_platform korvane_support)
endif()
