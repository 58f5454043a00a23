# Puts the static site together (cmake -P, from CMakeLists.txt): SITE is made anew from the
# page's files in SOURCE, the two modules SIMD and PLAIN (each a worker script NAME.js with its
# NAME.wasm) and the icons in ICONS.
# The page's script and the modules take names with a hash of their contents
# (page.0123456789ab.js), so a browser or a cache never mixes the files of two versions; the
# names go into index.html, which loads them, and into sw.js, the service worker that keeps
# them for offline visits, under a cache named after VERSION and all of the hashes.
# Every address in the site is relative, so the site works in any folder of a host.

file(REMOVE_RECURSE ${SITE})
file(MAKE_DIRECTORY ${SITE})

# Copies FILE into the site as STEM.HASH.EXT and sets OUT to that name.
function(put_versioned file stem ext out)
  file(SHA256 ${file} hash)
  string(SUBSTRING ${hash} 0 12 hash)
  configure_file(${file} ${SITE}/${stem}.${hash}.${ext} COPYONLY)
  set(${out} ${stem}.${hash}.${ext} PARENT_SCOPE)
endfunction()

put_versioned(${SOURCE}/page.js page js page)
put_versioned(${SIMD}.js lumissa-web js worker)
put_versioned(${SIMD}.wasm lumissa-web wasm wasm)
put_versioned(${PLAIN}.js lumissa-web-plain js plain_worker)
put_versioned(${PLAIN}.wasm lumissa-web-plain wasm plain_wasm)
foreach(icon favicon.ico icon-192.png icon-512.png)
  configure_file(${ICONS}/${icon} ${SITE}/${icon} COPYONLY)
endforeach()
configure_file(${SOURCE}/manifest.webmanifest ${SITE}/manifest.webmanifest COPYONLY)

# index.html's @LUMISSA_FILES@: what its first script and the page's script load.
set(files "{ \"page\": \"${page}\", \"simd\": { \"worker\": \"${worker}\", \"wasm\": \"${wasm}\" },")
string(APPEND files " \"plain\": { \"worker\": \"${plain_worker}\", \"wasm\": \"${plain_wasm}\" } }")
set(LUMISSA_FILES ${files})
set(LUMISSA_PAGE ${page})
configure_file(${SOURCE}/index.html ${SITE}/index.html @ONLY)

# sw.js's @LUMISSA_CACHE@ and @LUMISSA_CACHED@: the cache of this version and its files.
string(SHA256 version_hash "${files}")
string(SUBSTRING ${version_hash} 0 12 version_hash)
set(LUMISSA_CACHE "lumissa-${VERSION}-${version_hash}")
# The files every visitor needs, and the two modules' files, of which a visitor needs one.
function(json_list out)
  list(JOIN ARGN "\", \"" joined)
  set(${out} "[\"${joined}\"]" PARENT_SCOPE)
endfunction()
json_list(common "./" index.html manifest.webmanifest favicon.ico icon-192.png icon-512.png
  ${page})
json_list(simd ${worker} ${wasm})
json_list(plain ${plain_worker} ${plain_wasm})
set(LUMISSA_CACHED "{ \"page\": ${common}, \"simd\": ${simd}, \"plain\": ${plain} }")
configure_file(${SOURCE}/sw.js ${SITE}/sw.js @ONLY)
