// The parameters inside a template: "%" name ";" codes "%". Everything
// outside placeholders is literal text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace editor {

struct Placeholder {
    std::string name;
    // Comma-separated type codes, an "e" followed by its enum values last.
    std::string codes;
    bool operator==(const Placeholder&) const = default;
};

// A placeholder written as in a template ("%Timeout;n,v%"); nullopt for any
// other text.
std::optional<Placeholder> ParsePlaceholder(std::string_view text);

struct TemplatePiece {
    std::string_view literal;
    std::optional<Placeholder> placeholder;
};
// The template cut into literal runs and placeholders, in order.
std::vector<TemplatePiece> TemplatePieces(std::string_view templateText);
std::vector<Placeholder> PlaceholdersOf(std::string_view templateText);

}  // namespace editor
