# tumblex_embed_files(<target> <table> <files...>): a static library whose
# generated source holds the bytes of each file (paths relative to the source
# tree) and a table `<table>` of {name, data, size} in the order given.
function(tumblex_embed_files target table)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/generated/${target}.cpp)
  set(inputs "")
  foreach(file IN LISTS ARGN)
    list(APPEND inputs ${CMAKE_CURRENT_SOURCE_DIR}/${file})
  endforeach()
  string(REPLACE ";" "|" names "${ARGN}")
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${output} -DTABLE=${table}
            -DROOT=${CMAKE_CURRENT_SOURCE_DIR} "-DNAMES=${names}"
            -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/embed.cmake
    DEPENDS ${inputs} ${CMAKE_CURRENT_SOURCE_DIR}/cmake/embed.cmake
    COMMENT "Embedding ${target}"
    VERBATIM)
  add_library(${target} STATIC ${output})
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
endfunction()
