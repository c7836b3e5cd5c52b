#pragma once

#include <optional>
#include <string_view>

namespace backend::web {

// The bytes of a file cable_add_application embedded in the program under
// `name` (a form definition such as "TFORM1", or the icon "MAINICON");
// none when it embedded nothing of that name. Never throws.
std::optional<std::string_view> EmbeddedResource(std::string_view name);

}  // namespace backend::web
