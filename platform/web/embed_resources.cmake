# Writes a C++ source defining EmbeddedResource (resources.h) over files:
#   cmake -DOUTPUT=file.cpp -DRESOURCES=NAME=FILE;NAME=FILE... -P embed_resources.cmake
# Each file's bytes become a string literal of hexadecimal escapes, so any
# byte, text or not, is kept exactly.
set(entries "")
foreach(resource IN LISTS RESOURCES)
  string(FIND "${resource}" "=" split)
  string(SUBSTRING "${resource}" 0 ${split} name)
  math(EXPR start "${split} + 1")
  string(SUBSTRING "${resource}" ${start} -1 file)
  file(READ "${file}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${hex}")
  string(APPEND entries "    {\"${name}\", std::string_view(\"${escaped}\", ${size})},\n")
endforeach()
file(WRITE "${OUTPUT}.new" "// Made by embed_resources.cmake from the files a program carries.
#include <algorithm>
#include <iterator>
#include <utility>

#include \"platform/web/resources.h\"

namespace backend::web {
namespace {
const std::pair<std::string_view, std::string_view> kResources[] = {
${entries}};
}  // namespace

std::optional<std::string_view> EmbeddedResource(std::string_view name)
{
    const auto found = std::find_if(std::begin(kResources), std::end(kResources),
                                    [name](const auto& resource) { return resource.first == name; });
    if (found == std::end(kResources))
        return std::nullopt;
    return found->second;
}

}  // namespace backend::web
")
# Unchanged output keeps its time, so nothing is rebuilt for nothing.
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
