# CLI11 for a cross build: Debian's libcli11-dev, seen through a copy (copy_headers.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/copy_headers.cmake)
tx8conv_copy_headers(CLI11 CLI CLI.hpp libcli11-dev _cli11_copy)
if(CLI11_FOUND AND NOT TARGET CLI11::CLI11)
  add_library(CLI11::CLI11 INTERFACE IMPORTED)
  set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${_cli11_copy})
endif()
