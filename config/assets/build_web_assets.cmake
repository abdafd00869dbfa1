# Runs the page build, then embeds its output. Invoked as a script by the build:
#   cmake -DNPM=... -DWEB_DIR=... -DDIST_DIR=... -DSNAPSHOT_DIR=... -DLOCK_FILE=...
#         -DEMBED_TOOL=... -DOUT_SOURCE=... -DOUT_BLOB=... -P build_web_assets.cmake
# The page build always writes the one output folder of the source tree, which several build trees
# share: builds take turns under the lock, and each embeds (and tests against) its own copy of
# the output, taken while it holds the lock.

foreach(var NPM WEB_DIR DIST_DIR SNAPSHOT_DIR LOCK_FILE EMBED_TOOL OUT_SOURCE OUT_BLOB)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "build_web_assets.cmake needs -D${var}=")
  endif()
endforeach()

if(NOT EXISTS "${WEB_DIR}/node_modules")
  message(FATAL_ERROR "${WEB_DIR}/node_modules is missing: run `npm ci` in web/ first")
endif()

get_filename_component(_lock_dir "${LOCK_FILE}" DIRECTORY)
file(MAKE_DIRECTORY "${_lock_dir}")
file(LOCK "${LOCK_FILE}" GUARD PROCESS TIMEOUT 600 RESULT_VARIABLE _locked)
if(NOT _locked EQUAL 0)
  message(FATAL_ERROR "could not lock ${LOCK_FILE}: ${_locked}")
endif()

execute_process(COMMAND "${NPM}" run build --silent
                WORKING_DIRECTORY "${WEB_DIR}"
                RESULT_VARIABLE _page_build)
if(NOT _page_build EQUAL 0)
  message(FATAL_ERROR "the page build (npm run build in ${WEB_DIR}) failed")
endif()

file(REMOVE_RECURSE "${SNAPSHOT_DIR}")
file(COPY "${DIST_DIR}/" DESTINATION "${SNAPSHOT_DIR}")
file(LOCK "${LOCK_FILE}" RELEASE)

execute_process(COMMAND "${EMBED_TOOL}" "${SNAPSHOT_DIR}" "${OUT_SOURCE}" "${OUT_BLOB}"
                RESULT_VARIABLE _embedded)
if(NOT _embedded EQUAL 0)
  message(FATAL_ERROR "embedding ${SNAPSHOT_DIR} failed")
endif()
