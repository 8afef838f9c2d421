# The long-name map of a library: the lines of its modules' maps, each line
# once, in the order met.
#   cmake -DOUTPUT=c.names -DMAPS="a.names;b.names" -P merge_names.cmake
set(lines)
foreach(map ${MAPS})
  if(EXISTS ${map})
    file(STRINGS ${map} map_lines)
    list(APPEND lines ${map_lines})
  endif()
endforeach()
list(REMOVE_DUPLICATES lines)
list(JOIN lines "\n" text)
if(lines)
  string(APPEND text "\n")
endif()
file(WRITE ${OUTPUT}.new "${text}")
file(RENAME ${OUTPUT}.new ${OUTPUT})
