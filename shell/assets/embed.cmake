cmake_policy(VERSION 3.25)
# Build-time step of talvo_embed_assets(): compresses every file below
# SOURCE_DIR with Brotli and writes a C++ source that includes the compressed
# bytes with .incbin and lists them in the asset table.
#
#   cmake -DSOURCE_DIR=… -DSTAGING_DIR=… -DOUTPUT=… -DBROTLI=… -DQUALITY=… -DPREFIX=… -P embed.cmake
#
# Compressed files are cached by the SHA-256 of their source, so an unchanged
# file is never compressed twice. The generated source names each file's hash,
# so any change of content changes the source and rebuilds the table.

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
list(SORT files)
file(MAKE_DIRECTORY "${STAGING_DIR}")

set(asm "")
set(entries "")
set(kept "")
set(index 0)
foreach(rel IN LISTS files)
  set(src "${SOURCE_DIR}/${rel}")
  file(SHA256 "${src}" hash)
  set(packed "${STAGING_DIR}/${hash}.br")
  if(NOT EXISTS "${packed}")
    execute_process(
      COMMAND "${BROTLI}" --quality=${QUALITY} --force --output=${packed}.tmp "${src}"
      RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "brotli failed on ${src}")
    endif()
    file(RENAME "${packed}.tmp" "${packed}")
  endif()
  list(APPEND kept "${hash}.br")
  file(SIZE "${packed}" size)

  set(symbol "${PREFIX}_${index}")
  if(packed MATCHES "[\"\\\\]")
    message(FATAL_ERROR "the build folder's path may not hold quotes or backslashes: ${packed}")
  endif()
  string(APPEND asm "    \".balign 16\\n${symbol}:\\n.incbin \\\"${packed}\\\"\\n\"\n")
  string(APPEND entries "    {\"/${rel}\", ${symbol}, ${size}}, // ${hash}\n")
  string(APPEND decls "extern \"C\" const unsigned char ${symbol}[];\n")
  math(EXPR index "${index} + 1")
endforeach()

# Drop compressed files of sources that are gone.
file(GLOB stale RELATIVE "${STAGING_DIR}" "${STAGING_DIR}/*.br")
foreach(name IN LISTS stale)
  if(NOT name IN_LIST kept)
    file(REMOVE "${STAGING_DIR}/${name}")
  endif()
endforeach()

if(index EQUAL 0)
  set(body "std::span<const EmbeddedAsset> embedded_assets() { return {}; }\n")
else()
  set(body "static const EmbeddedAsset table[] = {\n${entries}};\n\nstd::span<const EmbeddedAsset> embedded_assets() { return table; }\n")
endif()

file(WRITE "${OUTPUT}.tmp" "// Generated at build time from ${SOURCE_DIR}; do not edit.
#include \"assets.hpp\"

asm(\".pushsection .rodata\\n\"
${asm}    \".popsection\\n\");

${decls}
namespace talvo::assets {

${body}
}  // namespace talvo::assets
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
