# Run by CPack on the staged files before it packs them: the programs are stripped already, but
# keep the sections .comment (the compiler's version) and .note, which a package does not need.
# Each component is staged in a folder of its own: <component>/usr/bin/<program>.
file(GLOB_RECURSE programs LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
list(FILTER programs INCLUDE REGEX "/bin/[^/]+$")
foreach(program ${programs})
  execute_process(COMMAND "${CPACK_PARVELOX_STRIP}" --remove-section=.comment
                          --remove-section=.note "${program}"
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cannot strip ${program}")
  endif()
endforeach()
if(NOT programs)
  message(FATAL_ERROR "no program staged under ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
message(STATUS "Removed .comment and .note from ${programs}")
