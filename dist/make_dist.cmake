# cmake -DSOURCE=<dist sources> -DDEST=<folder> -DTEXTS=<a,b,...>
#       [-DPROGRAM_<tool>=<file>]... -P make_dist.cmake
# Writes the distribution into DEST and removes anything else found there,
# so the folder always holds the distribution and nothing more.
string(REPLACE "," ";" texts "${TEXTS}")
set(tools vexlor vexl4gl vexlfi)

set(wanted ${texts})
foreach(tool ${tools})
  if(DEFINED PROGRAM_${tool})
    list(APPEND wanted ${tool}.exe)
  endif()
endforeach()

file(MAKE_DIRECTORY ${DEST})
file(GLOB present RELATIVE ${DEST} LIST_DIRECTORIES true ${DEST}/* ${DEST}/.*)
foreach(name ${present})
  list(FIND wanted ${name} index)
  if(index EQUAL -1 AND NOT name STREQUAL "." AND NOT name STREQUAL "..")
    file(REMOVE_RECURSE ${DEST}/${name})
  endif()
endforeach()

foreach(tool ${tools})
  if(DEFINED PROGRAM_${tool})
    execute_process(COMMAND ${CMAKE_COMMAND} -E copy ${PROGRAM_${tool}}
                            ${DEST}/${tool}.exe
                    RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "Cannot copy ${PROGRAM_${tool}}")
    endif()
  endif()
endforeach()

# DOS text files: every line ends with CR LF, whatever the source uses.
foreach(text ${texts})
  file(READ ${SOURCE}/${text} content)
  string(REPLACE "\r\n" "\n" content "${content}")
  string(REPLACE "\n" "\r\n" content "${content}")
  file(WRITE ${DEST}/${text} "${content}")
endforeach()
