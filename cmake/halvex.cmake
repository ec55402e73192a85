# Project-wide compile options and the source-collection helper every area uses.
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wall> $<$<COMPILE_LANGUAGE:CXX>:-Wextra>)
if(HALVEX_WERROR)
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Werror>)
endif()
if(HALVEX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# halvex_collect_sources(<target> <folder>): adds every .cpp below <folder> to <target>.
# Areas use it so that adding a file never means editing a list shared with other areas.
function(halvex_collect_sources target folder)
  file(GLOB_RECURSE _sources CONFIGURE_DEPENDS "${folder}/*.cpp" "${folder}/*.h")
  target_sources(${target} PRIVATE ${_sources})
endfunction()
