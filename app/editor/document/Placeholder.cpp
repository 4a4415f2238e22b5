/*
 * Cuts a template at pairs of "%" marks. Each pair encloses a span that ParsePlaceholder turns
 * into a name and its codes, and text outside the pairs stays literal. PlaceholdersOf keeps only
 * the spans that parsed.
 */
#include "editor/document/Placeholder.h"

namespace editor {

namespace {

constexpr char kMark = '%';

}  // namespace

std::optional<Placeholder> ParsePlaceholder(std::string_view text) {
    if (text.size() < 2 || text.front() != kMark || text.back() != kMark) return std::nullopt;
    const std::string_view inner = text.substr(1, text.size() - 2);
    const auto separator = inner.find(';');
    if (separator == std::string_view::npos || inner.find(kMark) != std::string_view::npos) return std::nullopt;
    // The name comes before the first ";" and the codes after it: "%Timeout;n,v%" gives "Timeout"
    // and "n,v", while "%Timeout%" has no ";" and gives nullopt.
    return Placeholder{std::string(inner.substr(0, separator)), std::string(inner.substr(separator + 1))};
}

std::vector<TemplatePiece> TemplatePieces(std::string_view templateText) {
    std::vector<TemplatePiece> pieces;
    std::size_t at = 0;
    while (at < templateText.size()) {
        const auto open = templateText.find(kMark, at);
        const auto close = open == std::string_view::npos ? open : templateText.find(kMark, open + 1);
        // An unpaired last "%" and everything after it stay literal.
        if (close == std::string_view::npos) {
            pieces.push_back({templateText.substr(at), std::nullopt});
            break;
        }
        if (open > at) pieces.push_back({templateText.substr(at, open - at), std::nullopt});
        const std::string_view written = templateText.substr(open, close - open + 1);
        // A span that does not parse, such as "%50%", is still one piece, with its text and no
        // placeholder.
        pieces.push_back({written, ParsePlaceholder(written)});
        at = close + 1;
    }
    return pieces;
}

std::vector<Placeholder> PlaceholdersOf(std::string_view templateText) {
    std::vector<Placeholder> placeholders;
    for (auto& piece : TemplatePieces(templateText))
        if (piece.placeholder) placeholders.push_back(std::move(*piece.placeholder));
    return placeholders;
}

}  // namespace editor
