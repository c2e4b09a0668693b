# Warnings for our own code; third-party headers come in as SYSTEM includes.
add_compile_options(
  $<$<COMPILE_LANGUAGE:CXX>:-Wall>
  $<$<COMPILE_LANGUAGE:CXX>:-Wextra>
  $<$<COMPILE_LANGUAGE:CXX>:-Wno-missing-field-initializers>
  $<$<COMPILE_LANGUAGE:C>:-Wall>
)

# websocketpp 0.8 does not build as C++20: files that include it say so with this.
function(kv_compile_as_cxx17)
  set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "-std=c++17")
endfunction()
