# Writes the site's service worker (web/worker.js) into the site's folder:
# every other file of the folder with the SHA-256 of its bytes, and the hash
# of that whole list as the build's name. Run after each build of the site,
# once all its files are in place.
#   cmake -DQUARNEL_SITE_DIR=DIR -DQUARNEL_WORKER_TEMPLATE=worker.js -P site_worker.cmake
set(kWorker worker.js)
file(GLOB names RELATIVE ${QUARNEL_SITE_DIR} ${QUARNEL_SITE_DIR}/*)
list(SORT names)
set(list "")
set(QUARNEL_SITE_FILES "")
foreach(name IN LISTS names)
  if(name STREQUAL kWorker OR IS_DIRECTORY ${QUARNEL_SITE_DIR}/${name})
    continue()
  endif()
  file(SHA256 ${QUARNEL_SITE_DIR}/${name} digest)
  string(APPEND list "${name} ${digest}\n")
  string(APPEND QUARNEL_SITE_FILES "  {name: \"${name}\", sha256: \"${digest}\"},\n")
endforeach()
string(SHA256 QUARNEL_SITE_BUILD "${list}")
configure_file(${QUARNEL_WORKER_TEMPLATE} ${QUARNEL_SITE_DIR}/${kWorker} @ONLY)
