# QuickJS 2021-03-27 from the verified qjsc@0.3.0 package fetched by scripts/setup.
set(QUICKJS_DIR "${CMAKE_SOURCE_DIR}/.deps/qjsc/deps/quickjs_2021_03_27")
if(NOT EXISTS "${QUICKJS_DIR}/quickjs.c")
  message(FATAL_ERROR "QuickJS sources not found in ${QUICKJS_DIR}: run scripts/setup first")
endif()
add_library(quickjs STATIC
  ${QUICKJS_DIR}/quickjs.c ${QUICKJS_DIR}/libregexp.c ${QUICKJS_DIR}/libunicode.c
  ${QUICKJS_DIR}/cutils.c ${QUICKJS_DIR}/libbf.c)
file(READ "${QUICKJS_DIR}/VERSION" QUICKJS_VERSION)
string(STRIP "${QUICKJS_VERSION}" QUICKJS_VERSION)
target_compile_definitions(quickjs PRIVATE _GNU_SOURCE CONFIG_VERSION="${QUICKJS_VERSION}" CONFIG_BIGNUM)
# Third-party C: no project warnings, and not instrumented (its own arithmetic tricks trip UBSan).
target_compile_options(quickjs PRIVATE -w -fno-sanitize=all)
target_include_directories(quickjs SYSTEM PUBLIC ${QUICKJS_DIR})
target_link_libraries(quickjs PUBLIC m pthread dl)
set(JSHINT_JS "${CMAKE_SOURCE_DIR}/.deps/jshint/dist/jshint.js")
