# nlohmann/json for a cross build: Debian's nlohmann-json3-dev, seen through a copy
# (copy_headers.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/copy_headers.cmake)
tx8conv_copy_headers(nlohmann_json nlohmann json.hpp nlohmann-json3-dev _nlohmann_copy)
if(nlohmann_json_FOUND AND NOT TARGET nlohmann_json::nlohmann_json)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${_nlohmann_copy})
endif()
