# Puts the style, the WebAssembly module (its script, and its WebAssembly
# packed) and the page's script into the page's HTML, where its placeholder
# comments stand: one file that needs nothing else.
file(READ "${TEMPLATE}" page)
file(READ "${STYLE}" style)
file(READ "${MODULE}" module)
file(READ "${PACKED}" packed)
file(READ "${SCRIPT}" script)
foreach(part style module packed script)
  string(FIND "${page}" "/*@${part}@*/" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${TEMPLATE} has no place for the ${part}")
  endif()
  string(REPLACE "/*@${part}@*/" "${${part}}" page "${page}")
endforeach()
file(WRITE "${OUTPUT}" "${page}")
