#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace cineshelf::cli {

// The text with every invalid UTF-8 sequence shown as U+FFFD, safe to print.
std::string Printable(std::string_view text);

// Prints a JSON document on stdout (invalid UTF-8 in strings replaced, never failing).
void PrintJson(const nlohmann::json& document);

}  // namespace cineshelf::cli
