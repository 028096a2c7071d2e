# Run by cpack after installing into the package's staging tree and before
# it packs it: strips the programs, adds the documents every Debian package
# has and compresses the manual pages and the changelog as Debian policy
# asks (gzip -9n: best compression, no name or time stamp, so the same input
# packs the same).
if(CPACK_KOLMIRA_SANITIZE)
  message(FATAL_ERROR "StagePackage: this tree is built with KOLMIRA_SANITIZE=ON; "
    "package a tree configured without it")
endif()
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
if(NOT IS_DIRECTORY "${root}/bin")
  message(FATAL_ERROR "StagePackage: no staging tree at ${root}")
endif()

# As Debian's own packages are stripped: symbols and debugging information
# out, and the compilers' version notes (.comment, .note) too.
file(GLOB programs "${root}/bin/*")
foreach(program IN LISTS programs)
  execute_process(COMMAND "${CPACK_KOLMIRA_STRIP}" --remove-section=.comment
    --remove-section=.note "${program}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()

find_program(GZIP gzip REQUIRED)
function(gzip_in_place file)
  execute_process(COMMAND "${GZIP}" -9nf "${file}" COMMAND_ERROR_IS_FATAL ANY)
endfunction()

file(GLOB pages "${root}/share/man/man1/*.1")
foreach(page IN LISTS pages)
  gzip_in_place("${page}")
endforeach()

set(doc "${root}/share/doc/${CPACK_PACKAGE_NAME}")
file(MAKE_DIRECTORY "${doc}")
file(COPY_FILE "${CPACK_KOLMIRA_COPYRIGHT}" "${doc}/copyright")
file(COPY_FILE "${CPACK_KOLMIRA_CHANGELOG}" "${doc}/changelog")
gzip_in_place("${doc}/changelog")
