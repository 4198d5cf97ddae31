# RapidJSON for a cross build: Debian's rapidjson-dev, seen through a copy
# (copy_headers.cmake). Sets RAPIDJSON_INCLUDE_DIRS, as the package's own file does.
include(${CMAKE_CURRENT_LIST_DIR}/copy_headers.cmake)
tx8conv_copy_headers(RapidJSON rapidjson writer.h rapidjson-dev RAPIDJSON_INCLUDE_DIRS)
