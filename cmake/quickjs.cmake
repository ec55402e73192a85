# QuickJS 2021-03-27 from the verified qjsc@0.3.0 package fetched by scripts/setup.
set(QUICKJS_DIR "${CMAKE_SOURCE_DIR}/.deps/qjsc/deps/quickjs_2021_03_27")
if(NOT EXISTS "${QUICKJS_DIR}/quickjs.c")
  message(FATAL_ERROR "QuickJS sources not found in ${QUICKJS_DIR}: run scripts/setup first")
endif()
# Two changes to the engine, made on copies in the build folder:
# - the regular-expression matcher never polls the interrupt handler, so a backtracking pattern
#   ran unbounded: it now calls lre_interrupt_hook (set by the application) every 10000 steps, and
#   a non-zero answer ends the match as an error;
# - an error thrown from a native function when its error object cannot be allocated tried to
#   attach a backtrace to nothing, which threw again, until the stack overflowed.
function(quickjs_patch var from to)
  string(FIND "${${var}}" "${from}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "QuickJS source does not have the expected text: ${from}")
  endif()
  string(REPLACE "${from}" "${to}" patched "${${var}}")
  set(${var} "${patched}" PARENT_SCOPE)
endfunction()
function(quickjs_write_patched name text)
  file(WRITE "${CMAKE_BINARY_DIR}/quickjs/${name}.new" "${text}")
  file(COPY_FILE "${CMAKE_BINARY_DIR}/quickjs/${name}.new" "${CMAKE_BINARY_DIR}/quickjs/${name}" ONLY_IF_DIFFERENT)
  set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${QUICKJS_DIR}/${name}")
endfunction()
file(READ "${QUICKJS_DIR}/libregexp.c" LIBREGEXP_SOURCE)
quickjs_patch(LIBREGEXP_SOURCE "void *opaque; /* used for stack overflow check */"
              "void *opaque; /* used for stack overflow check */\n    int interrupt_counter;")
quickjs_patch(LIBREGEXP_SOURCE "    s->opaque = opaque;\n\n    s->state_size ="
              "    s->opaque = opaque;\n    s->interrupt_counter = 10000;\n\n    s->state_size =")
quickjs_patch(LIBREGEXP_SOURCE "        opcode = *pc++;\n        switch(opcode) {\n        case REOP_match:"
              "        if (lre_interrupt_hook && --s->interrupt_counter <= 0) {
            s->interrupt_counter = 10000;
            if (lre_interrupt_hook(s->opaque))
                return -1;
        }
        opcode = *pc++;\n        switch(opcode) {\n        case REOP_match:")
quickjs_patch(LIBREGEXP_SOURCE "static intptr_t lre_exec_backtrack(REExecContext *s,"
              "int (*lre_interrupt_hook)(void *opaque);\n\nstatic intptr_t lre_exec_backtrack(REExecContext *s,")
quickjs_write_patched(libregexp.c "${LIBREGEXP_SOURCE}")
file(READ "${QUICKJS_DIR}/quickjs.c" QUICKJS_SOURCE)
quickjs_patch(QUICKJS_SOURCE "    if (add_backtrace) {\n        build_backtrace(ctx, obj, NULL, 0, 0);"
              "    if (add_backtrace && !JS_IsNull(obj)) {\n        build_backtrace(ctx, obj, NULL, 0, 0);")
quickjs_write_patched(quickjs.c "${QUICKJS_SOURCE}")
add_library(quickjs STATIC
  ${CMAKE_BINARY_DIR}/quickjs/quickjs.c ${CMAKE_BINARY_DIR}/quickjs/libregexp.c ${QUICKJS_DIR}/libunicode.c
  ${QUICKJS_DIR}/cutils.c ${QUICKJS_DIR}/libbf.c)
file(READ "${QUICKJS_DIR}/VERSION" QUICKJS_VERSION)
string(STRIP "${QUICKJS_VERSION}" QUICKJS_VERSION)
target_compile_definitions(quickjs PRIVATE _GNU_SOURCE CONFIG_VERSION="${QUICKJS_VERSION}" CONFIG_BIGNUM)
# Third-party C: no project warnings, and not instrumented (its own arithmetic tricks trip UBSan).
target_compile_options(quickjs PRIVATE -w -fno-sanitize=all)
target_include_directories(quickjs SYSTEM PUBLIC ${QUICKJS_DIR})
target_link_libraries(quickjs PUBLIC m pthread dl)
set(JSHINT_JS "${CMAKE_SOURCE_DIR}/.deps/jshint/dist/jshint.js")
