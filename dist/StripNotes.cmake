# Run by CPack on the staged files before it packs them: the programs are stripped already, but
# keep the sections .comment (the compiler's version) and .note, which a package does not need.
file(GLOB_RECURSE programs LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/*")
foreach(program ${programs})
  execute_process(COMMAND "${CPACK_PARVELOX_STRIP}" --remove-section=.comment
                          --remove-section=.note "${program}"
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cannot strip ${program}")
  endif()
endforeach()
message(STATUS "Removed .comment and .note from ${programs}")
