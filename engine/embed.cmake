# Writes the bytes of IN as a C++ array into OUT:
#   const unsigned char kEngineMovie[] = {...}; const std::size_t kEngineMovieSize = n;
file(READ ${IN} _hex HEX)
string(LENGTH "${_hex}" _n)
math(EXPR _size "${_n} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _body "${_hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n" _body "${_body}")
file(WRITE ${OUT}.tmp
"// Generated from the engine movie by engine/embed.cmake; do not edit.
#include \"resources/engine_data.h\"

const unsigned char kEngineMovie[] = {
${_body}
};
const std::size_t kEngineMovieSize = ${_size};
")
file(RENAME ${OUT}.tmp ${OUT})
