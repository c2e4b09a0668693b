# Warnings for our own code; third-party headers come in as SYSTEM includes.
add_compile_options(
  $<$<COMPILE_LANGUAGE:CXX>:-Wall>
  $<$<COMPILE_LANGUAGE:CXX>:-Wextra>
  $<$<COMPILE_LANGUAGE:CXX>:-Wno-missing-field-initializers>
  $<$<COMPILE_LANGUAGE:C>:-Wall>
)

# websocketpp 0.8 does not build as C++20: files that include it say so with this.
# kv_compile_as_cxx17([TARGET <target>] files...): TARGET names the target the files belong to
# when it is defined in another folder (source properties are per folder).
function(kv_compile_as_cxx17)
  cmake_parse_arguments(A "" "TARGET" "" ${ARGN})
  if(A_TARGET)
    set_source_files_properties(${A_UNPARSED_ARGUMENTS} TARGET_DIRECTORY ${A_TARGET}
      PROPERTIES COMPILE_OPTIONS "-std=c++17")
  else()
    set_source_files_properties(${A_UNPARSED_ARGUMENTS} PROPERTIES COMPILE_OPTIONS "-std=c++17")
  endif()
endfunction()
