# The message catalogue: the language files in assets/l10n become C++ sources at build time.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# halvex_add_message_catalogue(<target>): generates the catalogue and compiles it into <target>.
function(halvex_add_message_catalogue target)
  set(_messages "${CMAKE_SOURCE_DIR}/assets/l10n")
  set(_generator "${CMAKE_SOURCE_DIR}/cmake/generate_message_catalogue.py")
  set(_out "${CMAKE_CURRENT_BINARY_DIR}/generated/l10n")
  set(_languages de en es fr it ru zh)
  set(_inputs)
  set(_sources "${_out}/app_localizations.h" "${_out}/app_localizations_variants.h")
  foreach(language ${_languages})
    list(APPEND _inputs "${_messages}/app_${language}.json")
    list(APPEND _sources "${_out}/app_localizations_${language}.cpp")
  endforeach()
  add_custom_command(OUTPUT ${_sources}
    COMMAND Python3::Interpreter "${_generator}" "${_messages}" "${_out}"
    DEPENDS ${_inputs} "${_generator}"
    COMMENT "Generating the message catalogue"
    VERBATIM)
  target_sources(${target} PRIVATE ${_sources})
  target_include_directories(${target} PUBLIC "${CMAKE_CURRENT_BINARY_DIR}/generated")
endfunction()
