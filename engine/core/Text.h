// Small string helpers for the product's text protocols: "?"-joined values, decimal numbers
// parsed the way the host writes them, and "0"/"1" flags.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Splits on every occurrence of sep; "a??b" gives {"a", "", "b"}, "" gives {""}.
std::vector<std::string> split(std::string_view text, char sep);
std::string join(const std::vector<std::string>& parts, char sep);
std::string_view trim(std::string_view text);

// Whole-text parses (surrounding spaces allowed); nullopt for anything else, including
// overflow, "nan", "inf" and trailing garbage.
std::optional<long long> parseInt(std::string_view text);
std::optional<double> parseDouble(std::string_view text);

bool startsWith(std::string_view text, std::string_view prefix);
bool endsWith(std::string_view text, std::string_view suffix);

}  // namespace engine
