# libpng and zlib from Debian's source packages, with Debian's patches, for
# the platforms where Debian ships no libpng to link: Windows (MinGW-w64)
# and the browser (emscripten). tools/fetch-sources fetches them; their few
# C files are compiled here as two static libraries of our own, rather than
# through their own build systems (zlib's renames zconf.h inside the source
# tree, and Debian's zlib tarball lacks what its Windows resource needs).
# The result is the target PNG::PNG, as find_package(PNG) gives on Linux.
set(ZRDCONV_SOURCES "${PROJECT_SOURCE_DIR}/build-sources" CACHE PATH
  "Where tools/fetch-sources put libpng and zlib")
set(zrdconv_png_dir ${ZRDCONV_SOURCES}/libpng)
set(zrdconv_zlib_dir ${ZRDCONV_SOURCES}/zlib)
if(NOT EXISTS ${zrdconv_png_dir}/png.c OR NOT EXISTS ${zrdconv_zlib_dir}/zlib.h)
  message(FATAL_ERROR "This platform reads PNG with libpng and zlib built from Debian's source packages, "
    "and they are not in ${ZRDCONV_SOURCES}: run tools/fetch-sources first (or pass "
    "-DZRDCONV_SOURCES=FOLDER where it put them)")
endif()
enable_language(C)

# The gz* file functions are left out: libpng needs none of them.
set(zrdconv_zlib_files adler32 compress crc32 deflate infback inffast inflate
  inftrees trees uncompr zutil)
list(TRANSFORM zrdconv_zlib_files PREPEND ${zrdconv_zlib_dir}/)
list(TRANSFORM zrdconv_zlib_files APPEND .c)
add_library(zrdconv_zlib STATIC ${zrdconv_zlib_files})
target_include_directories(zrdconv_zlib PUBLIC $<BUILD_INTERFACE:${zrdconv_zlib_dir}>)
set_target_properties(zrdconv_zlib PROPERTIES OUTPUT_NAME zrdconv-zlib)

# libpng's configuration is its prebuilt one (every feature of a default
# build), placed in the build folder, not in the fetched sources.
set(zrdconv_png_files png pngerror pngget pngmem pngpread pngread pngrio pngrtran pngrutil pngset pngtrans
  pngwio pngwrite pngwtran pngwutil)
list(TRANSFORM zrdconv_png_files PREPEND ${zrdconv_png_dir}/)
list(TRANSFORM zrdconv_png_files APPEND .c)
configure_file(${zrdconv_png_dir}/scripts/pnglibconf.h.prebuilt ${PROJECT_BINARY_DIR}/libpng/pnglibconf.h COPYONLY)
add_library(zrdconv_png STATIC ${zrdconv_png_files})
target_include_directories(zrdconv_png PUBLIC
  $<BUILD_INTERFACE:${zrdconv_png_dir}> $<BUILD_INTERFACE:${PROJECT_BINARY_DIR}/libpng>)
target_link_libraries(zrdconv_png PUBLIC zrdconv_zlib)
set_target_properties(zrdconv_png PROPERTIES OUTPUT_NAME zrdconv-png)
add_library(PNG::PNG ALIAS zrdconv_png)
foreach(library zrdconv_png zrdconv_zlib)
  target_compile_options(${library} PRIVATE -ffile-prefix-map=${ZRDCONV_SOURCES}=sources)
endforeach()

# Their licences go with what they are built into.
set(ZRDCONV_BUNDLED_LICENSES ${zrdconv_png_dir}/LICENSE ${zrdconv_zlib_dir}/LICENSE)
