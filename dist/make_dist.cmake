# cmake -DSOURCE=<dist sources> -DDEST=<folder> -DFILES=<a,b,...>
#       -DPROGRAM_<tool>=<file>... -P make_dist.cmake
# Writes the distribution into DEST and removes anything else found there,
# so the folder always holds the distribution and nothing more. A name
# <tool>.exe in FILES is a copy of PROGRAM_<tool>; any other name is a text
# file of SOURCE.
string(REPLACE "," ";" files "${FILES}")

file(MAKE_DIRECTORY ${DEST})
file(GLOB present RELATIVE ${DEST} LIST_DIRECTORIES true ${DEST}/* ${DEST}/.*)
foreach(name ${present})
  list(FIND files ${name} index)
  if(index EQUAL -1 AND NOT name STREQUAL "." AND NOT name STREQUAL "..")
    file(REMOVE_RECURSE ${DEST}/${name})
  endif()
endforeach()

foreach(name ${files})
  if(name MATCHES "^(.*)\\.exe$")
    set(program "${PROGRAM_${CMAKE_MATCH_1}}")
    if(NOT program)
      message(FATAL_ERROR "No program given for ${name}")
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E copy ${program} ${DEST}/${name}
                    RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "Cannot copy ${program}")
    endif()
  else()
    # DOS text files: every line ends with CR LF, whatever the source uses.
    file(READ ${SOURCE}/${name} content)
    string(REPLACE "\r\n" "\n" content "${content}")
    string(REPLACE "\n" "\r\n" content "${content}")
    file(WRITE ${DEST}/${name} "${content}")
  endif()
endforeach()
