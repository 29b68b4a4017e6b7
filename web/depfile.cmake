# Writes a make-style depfile (DEPFILE) for TARGET from esbuild's metafile
# (METAFILE): every input it joined, its paths relative to BASE.
#   cmake -DMETAFILE=... -DTARGET=... -DBASE=... -DDEPFILE=... -P depfile.cmake
file(READ "${METAFILE}" meta)
string(JSON inputs GET "${meta}" inputs)
string(JSON count LENGTH "${inputs}")
set(lines "${TARGET}:")
math(EXPR last "${count} - 1")
foreach(index RANGE ${last})
  string(JSON input MEMBER "${inputs}" ${index})
  string(REPLACE " " "\\ " input "${BASE}/${input}")
  string(APPEND lines " \\\n  ${input}")
endforeach()
file(WRITE "${DEPFILE}" "${lines}\n")
