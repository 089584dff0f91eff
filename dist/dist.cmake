# The distribution: the one list of its eleven files, a header generated
# from it for the installer and the tests, and the `dist` target, which
# fills build/dist/ with exactly those files under their DOS names in lower
# case. Programs are copied from the build; text files are written with
# CR LF line ends. Included from the top-level CMakeLists.txt.

# The files in the order install copies them. A name ending in .exe is the
# program of that name; every other name is a text file of dist/.
set(VEXLOR_DIST_FILES
  vexlor.exe vexl4gl.exe vexlfi.exe
  read.me packing.lst printdoc.bat
  123.rul dbase2.rul dbase3.rul dbase4.rul
  vexlor.doc)

set(VEXLOR_DIST_DIR ${CMAKE_BINARY_DIR}/dist)
set(dist_source ${CMAKE_SOURCE_DIR}/dist)

set(dist_programs)
set(dist_texts)
foreach(name ${VEXLOR_DIST_FILES})
  if(name MATCHES "^(.*)\\.exe$")
    list(APPEND dist_programs ${CMAKE_MATCH_1})
  else()
    list(APPEND dist_texts ${name})
  endif()
endforeach()

# The header: the same lists as C++ arrays. It lives outside build/dist,
# which must hold the distribution alone.
function(dist_cxx_array out)
  list(TRANSFORM ARGN PREPEND "\"")
  list(TRANSFORM ARGN APPEND "\"")
  list(JOIN ARGN ", " joined)
  set(${out} "${joined}" PARENT_SCOPE)
endfunction()
dist_cxx_array(dist_files_cxx ${VEXLOR_DIST_FILES})
dist_cxx_array(dist_programs_cxx ${dist_programs})
dist_cxx_array(dist_texts_cxx ${dist_texts})
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/dist/dist_files.h CONTENT
"// Generated from the list in dist/dist.cmake; change the list there.
#ifndef VEXLOR_DIST_DIST_FILES_H_
#define VEXLOR_DIST_DIST_FILES_H_

// The distribution files under their names on the distribution disk, in
// the order install copies them.
inline constexpr const char* kDistFiles[] = {@dist_files_cxx@};

// The programs among them, by the names they have in the build.
inline constexpr const char* kDistPrograms[] = {@dist_programs_cxx@};

// The text files among them, DOS text made from dist/.
inline constexpr const char* kDistTextFiles[] = {@dist_texts_cxx@};

#endif  // VEXLOR_DIST_DIST_FILES_H_
" @ONLY)
add_library(vexlor_dist_files INTERFACE)
target_include_directories(vexlor_dist_files INTERFACE
  ${CMAKE_BINARY_DIR}/generated)

set(dist_outputs)
set(dist_depends ${dist_source}/make_dist.cmake)
set(dist_program_files)
foreach(text ${dist_texts})
  list(APPEND dist_outputs ${VEXLOR_DIST_DIR}/${text})
  list(APPEND dist_depends ${dist_source}/${text})
endforeach()
foreach(tool ${dist_programs})
  list(APPEND dist_outputs ${VEXLOR_DIST_DIR}/${tool}.exe)
  list(APPEND dist_program_files -DPROGRAM_${tool}=$<TARGET_FILE:${tool}>)
  list(APPEND dist_depends ${tool})
endforeach()

# The script takes the file names as one comma-separated word.
string(JOIN "," dist_file_list ${VEXLOR_DIST_FILES})
add_custom_command(
  OUTPUT ${dist_outputs}
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${dist_source} -DDEST=${VEXLOR_DIST_DIR}
          -DFILES=${dist_file_list} ${dist_program_files}
          -P ${dist_source}/make_dist.cmake
  DEPENDS ${dist_depends}
  COMMENT "Filling the distribution folder ${VEXLOR_DIST_DIR}"
  VERBATIM)
add_custom_target(dist ALL DEPENDS ${dist_outputs})
