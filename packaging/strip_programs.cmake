# Run by CPack on the files it is about to package: strips every program in
# bin/ and libexec/ the way Debian's dh_strip does.
file(GLOB_RECURSE candidates LIST_DIRECTORIES false
     "${CPACK_TEMPORARY_DIRECTORY}/*/bin/*" "${CPACK_TEMPORARY_DIRECTORY}/*/libexec/*")
foreach(file IN LISTS candidates)
  if(IS_SYMLINK "${file}")
    continue()
  endif()
  execute_process(COMMAND strip --remove-section=.comment --remove-section=.note --strip-unneeded "${file}"
                  RESULT_VARIABLE failed ERROR_VARIABLE why)
  if(failed)
    message(FATAL_ERROR "cannot strip ${file}: ${why}")
  endif()
endforeach()
