#include "cli/output.h"

#include <iostream>

namespace cineshelf::cli {

std::string Printable(std::string_view text) {
    // Round-trip through the JSON serialiser, whose replace mode does exactly this.
    const std::string quoted =
        nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return nlohmann::json::parse(quoted).get<std::string>();
}

void PrintJson(const nlohmann::json& document) {
    std::cout << document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

}  // namespace cineshelf::cli
