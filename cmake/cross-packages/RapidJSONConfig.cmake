# RapidJSON for a cross build: the build machine's header-only library (Debian's
# rapidjson-dev), copied into the build tree so that /usr/include itself is never on the
# include path.
set(_rapidjson_headers /usr/include/rapidjson)
if(NOT EXISTS ${_rapidjson_headers}/writer.h)
  set(RapidJSON_FOUND FALSE)
  set(RapidJSON_NOT_FOUND_MESSAGE
    "RapidJSON headers not found in ${_rapidjson_headers} (package rapidjson-dev)")
  return()
endif()
set(_rapidjson_copy ${CMAKE_BINARY_DIR}/cross-include)
file(COPY ${_rapidjson_headers} DESTINATION ${_rapidjson_copy})
set(RAPIDJSON_INCLUDE_DIRS ${_rapidjson_copy})
set(RapidJSON_FOUND TRUE)
