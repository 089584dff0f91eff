# What `cmake --install build --prefix P` puts under P, and the Debian
# package that `cpack -G DEB` makes of the same files. Included from the top
# CMakeLists.txt after every program's folder.
#
# vexlor looks for rule sources in <its directory>/../share/vexlor/rules
# (frontend/tools.cpp), so bin/ and share/vexlor/rules stay side by side
# here. The installer and its command interpreter are not installed: a
# program named install on PATH would hide the system's own install command.
# Installing and packaging take the build as it is and never start a build
# themselves: a package made while the tests run must not rebuild under them.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

install(TARGETS vexl4gl vexlfi vexlor RUNTIME DESTINATION bin)

# The shipped rule files of dist/, then those of rules/ whose names dist/
# does not already use.
file(GLOB install_rules CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/dist/*.rul)
file(GLOB gallery_rules CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/rules/*.rul)
set(install_rule_names)
foreach(rule ${install_rules})
  get_filename_component(name ${rule} NAME)
  list(APPEND install_rule_names ${name})
endforeach()
foreach(rule ${gallery_rules})
  get_filename_component(name ${rule} NAME)
  if(NOT name IN_LIST install_rule_names)
    list(APPEND install_rules ${rule})
  endif()
endforeach()
install(FILES ${install_rules} DESTINATION share/vexlor/rules)

# Manual pages are installed compressed, as a Debian system keeps them
# (gzip -n: no name or time stamp, so the package is reproducible).
file(GLOB install_man_pages CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/dist/man/*.[15])
find_program(VEXLOR_GZIP gzip)
set(man_outputs)
foreach(page ${install_man_pages})
  get_filename_component(name ${page} NAME)
  string(REGEX REPLACE ".*\\." "" section ${name})
  set(installed ${page})
  if(VEXLOR_GZIP)
    set(installed ${CMAKE_BINARY_DIR}/man/${name}.gz)
    add_custom_command(OUTPUT ${installed}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND sh -c "\"$0\" -9 -n -c \"$1\" > \"$2\"" ${VEXLOR_GZIP} ${page} ${installed}
      DEPENDS ${page}
      VERBATIM)
    list(APPEND man_outputs ${installed})
  endif()
  install(FILES ${installed} DESTINATION share/man/man${section})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${man_outputs})

# Editor and shell support: bash completion under each program's name,
# where bash-completion looks for it; Vim's file type, syntax and :make
# settings where Debian's Vim reads system-wide additions; the TextMate
# grammar for other editors to take.
foreach(program vexlor vexlfi vexl4gl)
  install(FILES ${CMAKE_SOURCE_DIR}/dist/completion/vexlor.bash
          DESTINATION share/bash-completion/completions RENAME ${program})
endforeach()
foreach(part ftdetect syntax ftplugin)
  install(FILES ${CMAKE_SOURCE_DIR}/dist/editors/vim/${part}/vexlor.vim
          DESTINATION share/vim/vimfiles/${part})
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/dist/editors/vexlor-rules.tmLanguage.json
        DESTINATION share/vexlor/editors)

install(FILES ${CMAKE_SOURCE_DIR}/dist/vexlor.doc ${CMAKE_SOURCE_DIR}/dist/read.me
        DESTINATION share/doc/vexlor)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION share/doc/vexlor
        RENAME copyright)

# The Debian package: vexlor_<version>_<architecture>.deb in the build
# directory. Its dependencies come from dpkg-shlibdeps where it is there,
# else they are the C and C++ standard libraries the programs link (none
# when they are linked statically).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vexlor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Vexlor developers")
set(CPACK_PACKAGE_CONTACT "The Vexlor developers <vexlor@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "show what is inside binary files whose layout is described by rules")
set(CPACK_PACKAGE_DESCRIPTION
    "Vexlor lists the contents of a binary file, one line per value with its
label and offset, by a description of the file's layout in a small rule
language: for data recovery, for migrating old data files and for working
out file formats. vexl4gl compiles rule sources, vexlfi lists a file by the
compiled rules, and vexlor does both in one step; listings can also be
written as JSON Lines or as a self-contained HTML view. Rule files for dBASE
tables, Lotus 1-2-3 worksheets, BMP, WAVE, ZIP, ELF, PNG, GIF and tar files,
SQLite databases, PE executables, pcap and pcapng captures, FAT file systems, MBR and
GPT partition tables, ISO 9660 images, TIFF images, MIDI files, Windows
icons, gzip files, JPEG images, Java class files, MP4 and QuickTime
files and Mach-O files are included.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
find_program(VEXLOR_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(VEXLOR_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
elseif(NOT VEXLOR_LINK_STATIC)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6")
endif()
include(CPack)
