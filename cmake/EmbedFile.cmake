# Script mode helper of kolmira_embed: writes IN's bytes as a C++ array.
file(READ "${IN}" hex HEX)
string(LENGTH "${hex}" hexlen)
math(EXPR size "${hexlen} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE "${OUT}"
  "// Generated from ${IN}; do not edit.\n"
  "#include \"kcl/Resources.h\"\n\n"
  "namespace {\nconst unsigned char kBytes[${size} + 1] = {${bytes}0x00};\n}\n\n"
  "extern const kcl::TResource kResource_${NAME};\n"
  "const kcl::TResource kResource_${NAME}{\"${NAME}\",\n"
  "    std::string_view(reinterpret_cast<const char*>(kBytes), ${size})};\n")
