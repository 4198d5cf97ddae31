# nlohmann/json for a cross build: the build machine's header-only library (Debian's
# nlohmann-json3-dev), copied into the build tree so that /usr/include itself is never on the
# include path.
set(_nlohmann_headers /usr/include/nlohmann)
if(NOT EXISTS ${_nlohmann_headers}/json.hpp)
  set(nlohmann_json_FOUND FALSE)
  set(nlohmann_json_NOT_FOUND_MESSAGE
    "nlohmann/json headers not found in ${_nlohmann_headers} (package nlohmann-json3-dev)")
  return()
endif()
set(_nlohmann_copy ${CMAKE_BINARY_DIR}/cross-include)
file(COPY ${_nlohmann_headers} DESTINATION ${_nlohmann_copy})
if(NOT TARGET nlohmann_json::nlohmann_json)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${_nlohmann_copy})
endif()
set(nlohmann_json_FOUND TRUE)
