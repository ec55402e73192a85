# Project-wide compile options and the source-collection helper every area uses.
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wall> $<$<COMPILE_LANGUAGE:CXX>:-Wextra>)
if(HALVEX_WERROR)
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Werror>)
endif()
if(HALVEX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  # No redzones around globals: with both sanitizers, gcc pads every static record of UBSan's checks
  # as well, which quadruples the writable data of the application library (to over 500 MB, copied
  # into every process that loads it: a drive road's program, agent and simulators). Indexing past a
  # global array is still caught, by UBSan's bounds check.
  add_compile_options(--param=asan-globals=0)
  add_link_options(-fsanitize=address,undefined)
endif()
# Relative relocations packed (DT_RELR): the loader's table of them shrinks from hundreds of MB (in
# the sanitized application library) to a few, and no process keeps a private copy of it.
include(CheckLinkerFlag)
check_linker_flag(CXX "-Wl,-z,pack-relative-relocs" HALVEX_LINKER_PACKS_RELOCATIONS)
if(HALVEX_LINKER_PACKS_RELOCATIONS)
  add_link_options(-Wl,-z,pack-relative-relocs)
endif()

# halvex_collect_sources(<target> <folder>): adds every .cpp below <folder> to <target>.
# Areas use it so that adding a file never means editing a list shared with other areas.
function(halvex_collect_sources target folder)
  file(GLOB_RECURSE _sources CONFIGURE_DEPENDS "${folder}/*.cpp" "${folder}/*.h")
  target_sources(${target} PRIVATE ${_sources})
endfunction()
