# The `dist` target: build/dist/ holds exactly the eleven files that the
# installer copies, under their DOS names in lower case. Programs are
# copied from the build; text files are written with CR LF line ends.
# Included from frontend/CMakeLists.txt, after the tools' folders.
set(VEXLOR_DIST_DIR ${CMAKE_BINARY_DIR}/dist)
set(dist_source ${CMAKE_SOURCE_DIR}/dist)
set(dist_texts read.me packing.lst printdoc.bat 123.rul dbase2.rul
    dbase3.rul dbase4.rul vexlor.doc)

set(dist_outputs)
set(dist_depends ${dist_source}/make_dist.cmake)
foreach(text ${dist_texts})
  list(APPEND dist_outputs ${VEXLOR_DIST_DIR}/${text})
  list(APPEND dist_depends ${dist_source}/${text})
endforeach()

# A tool whose folder is not in the tree yet is left out; the tests that
# need it skip themselves.
set(dist_programs)
foreach(tool vexlor vexl4gl vexlfi)
  if(TARGET ${tool})
    list(APPEND dist_outputs ${VEXLOR_DIST_DIR}/${tool}.exe)
    list(APPEND dist_programs -DPROGRAM_${tool}=$<TARGET_FILE:${tool}>)
    list(APPEND dist_depends ${tool})
  endif()
endforeach()

# The script takes the text files as one comma-separated word.
string(JOIN "," dist_text_list ${dist_texts})
add_custom_command(
  OUTPUT ${dist_outputs}
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${dist_source} -DDEST=${VEXLOR_DIST_DIR}
          -DTEXTS=${dist_text_list} ${dist_programs}
          -P ${dist_source}/make_dist.cmake
  DEPENDS ${dist_depends}
  COMMENT "Filling the distribution folder ${VEXLOR_DIST_DIR}"
  VERBATIM)
add_custom_target(dist ALL DEPENDS ${dist_outputs})

add_subdirectory(${CMAKE_SOURCE_DIR}/tests/dist ${CMAKE_BINARY_DIR}/tests/dist)
