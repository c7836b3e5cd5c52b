# WebAssembly with Debian's emscripten, for Node.js and the browser.
# Programs are single JavaScript files with their WebAssembly embedded, run
# by node under ctest: they read and write the host's files and standard
# streams directly, and their exit status is the process's. The page
# (platform/web) links with options of its own on top of these.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

# Failures are exceptions throughout; emscripten only catches them when
# told. WebAssembly's own exceptions cost nothing where nothing is thrown,
# where emscripten's JavaScript-based ones make each call that may throw a
# call through JavaScript; node and the page's engines (Chromium, Firefox,
# WebKitGTK) all run them.
#
# Objects are compiled for link-time optimization: each program is then
# optimized whole at its link, the Node.js tool for speed (it runs about
# 15 % faster) and the page for size (it is smaller).
set(CMAKE_CXX_FLAGS_INIT "-fwasm-exceptions -flto")
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-fwasm-exceptions -flto -sSINGLE_FILE=1 -sNODERAWFS=1 -sENVIRONMENT=node -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1 \
--pre-js ${CMAKE_CURRENT_LIST_DIR}/node-environment.js")

# Debian's emscripten runs its JavaScript optimizer with node, which finds
# Debian's node modules (acorn) only through NODE_PATH: for the compiler
# checks of this configuration, and for every link of its build.
set(CABLE_NODE_MODULES /usr/share/nodejs)
set(ENV{NODE_PATH} ${CABLE_NODE_MODULES})
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${CABLE_NODE_MODULES})
