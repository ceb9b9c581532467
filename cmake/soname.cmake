# ruvy_soname(VAR PREFIX): the SONAME of the shared library that the pkg-config module found
# under PREFIX links (PREFIX_LINK_LIBRARIES), for code that opens it with dlopen: the name the
# dynamic loader looks for, read from the library itself.
function(ruvy_soname var prefix)
  set(found "")
  foreach(file IN LISTS ${prefix}_LINK_LIBRARIES)
    if(file MATCHES "\\.so$" AND EXISTS "${file}")
      execute_process(COMMAND ${CMAKE_OBJDUMP} -p "${file}" OUTPUT_VARIABLE dump
                      RESULT_VARIABLE failed)
      if(NOT failed AND dump MATCHES "SONAME +([^ \n]+)")
        set(found "${CMAKE_MATCH_1}")
        break()
      endif()
    endif()
  endforeach()
  if(NOT found)
    message(FATAL_ERROR "No SONAME found in ${${prefix}_LINK_LIBRARIES} (objdump: ${CMAKE_OBJDUMP})")
  endif()
  set(${var} "${found}" PARENT_SCOPE)
endfunction()
