# korvane_layer(TARGET FOLDER [BELOW LOWER_TARGET] [FILES_ONLY] [RECURSE]
#               SOURCES GLOB... [EXCLUDE FILE...] [WITH SUBFOLDER...])
#
# Builds the static library TARGET from src/FOLDER and gives it an include
# tree of its own, ${CMAKE_BINARY_DIR}/layers/TARGET, holding links to
# src/FOLDER and to every folder of the layers below it, nothing else. The
# tree is PUBLIC, so a layer above sees its own tree and all those below.
# FILES_ONLY links the folder's files one by one instead of the folder, so
# that sub-folders (app/view/) stay out of the layer. RECURSE takes the
# sources of the sub-folders too (a new check family's folder compiles by
# itself); without it only the folders the globs name are read. WITH names the
# sub-folders that belong to a FILES_ONLY layer all the same (app/status/).
function(korvane_layer target folder)
  cmake_parse_arguments(L "FILES_ONLY;RECURSE" "BELOW" "SOURCES;EXCLUDE;WITH" ${ARGN})
  set(globs "")
  foreach(g ${L_SOURCES})
    list(APPEND globs ${CMAKE_SOURCE_DIR}/${g})
  endforeach()
  if(L_RECURSE)
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${globs})
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${globs})
  endif()
  if(L_EXCLUDE)
    list(REMOVE_ITEM srcs ${L_EXCLUDE})
  endif()
  add_library(${target} STATIC ${srcs})

  set(tree ${CMAKE_BINARY_DIR}/layers/${target})
  file(REMOVE_RECURSE ${tree})
  file(MAKE_DIRECTORY ${tree})
  set(folders ${folder})
  if(L_BELOW)
    get_property(below GLOBAL PROPERTY KORVANE_LAYER_FOLDERS_${L_BELOW})
    list(APPEND folders ${below})
    target_link_libraries(${target} PUBLIC ${L_BELOW})
  endif()
  foreach(f ${folders})
    get_property(files_only GLOBAL PROPERTY KORVANE_LAYER_FILES_ONLY_${f})
    if(f STREQUAL folder)
      set(files_only ${L_FILES_ONLY})
    endif()
    if(files_only)
      file(MAKE_DIRECTORY ${tree}/${f})
      file(GLOB entries CONFIGURE_DEPENDS LIST_DIRECTORIES false ${CMAKE_SOURCE_DIR}/src/${f}/*)
      foreach(e ${entries})
        get_filename_component(name ${e} NAME)
        file(CREATE_LINK ${e} ${tree}/${f}/${name} SYMBOLIC)
      endforeach()
      if(f STREQUAL folder)
        foreach(sub ${L_WITH})
          file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${f}/${sub} ${tree}/${f}/${sub} SYMBOLIC)
        endforeach()
      endif()
    else()
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${f} ${tree}/${f} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} PUBLIC ${tree})

  set_property(GLOBAL PROPERTY KORVANE_LAYER_FOLDERS_${target} ${folders})
  set_property(GLOBAL PROPERTY KORVANE_LAYER_FILES_ONLY_${folder} ${L_FILES_ONLY})
endfunction()
