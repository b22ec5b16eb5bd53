# Puts Ruffle's self-hosted files (installed by scripts/install-deps.sh) into
# a folder "ruffle" beside the program, where -t=h finds them. Only what a
# page needs and the licences: no source maps. Quietly does nothing when the
# package is not installed; the pages then load Ruffle from the network.
#   cmake -DSRC=<package folder> -DDST=<program dir>/ruffle -P copy-ruffle.cmake
if(NOT EXISTS "${SRC}/ruffle.js")
  return()
endif()
# Another version has other file names: start afresh when the package changed.
file(READ "${SRC}/package.json" _new)
set(_old "")
if(EXISTS "${DST}/package.json")
  file(READ "${DST}/package.json" _old)
endif()
if(NOT _new STREQUAL _old)
  file(REMOVE_RECURSE "${DST}")
  file(GLOB _files "${SRC}/*.js" "${SRC}/*.wasm" "${SRC}/LICENSE*" "${SRC}/package.json")
  file(MAKE_DIRECTORY "${DST}")
  file(COPY ${_files} DESTINATION "${DST}")
endif()
