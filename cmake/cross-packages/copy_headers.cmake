# For a cross build: the build machine's header-only packages, copied into the build tree
# so that /usr/include itself is never on the include path.
#
# Copies /usr/include/<folder> when it holds <probe>, sets <package>_FOUND, the message a
# missing package gives (naming its Debian package) and <result> to the folder that holds
# the copy.
function(tx8conv_copy_headers package folder probe debian_package result)
  if(NOT EXISTS /usr/include/${folder}/${probe})
    set(${package}_FOUND FALSE PARENT_SCOPE)
    set(${package}_NOT_FOUND_MESSAGE
      "${package} headers not found in /usr/include/${folder} (package ${debian_package})"
      PARENT_SCOPE)
    return()
  endif()
  file(COPY /usr/include/${folder} DESTINATION ${CMAKE_BINARY_DIR}/cross-include)
  set(${package}_FOUND TRUE PARENT_SCOPE)
  set(${result} ${CMAKE_BINARY_DIR}/cross-include PARENT_SCOPE)
endfunction()
