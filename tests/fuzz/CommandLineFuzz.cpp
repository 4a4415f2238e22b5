// libFuzzer target: the command editor's lexer and matcher on arbitrary
// script lines. Each input is one line, held in a buffer of exactly its
// size so that a read past its end is caught.
#include <cstdint>
#include <memory>
#include <string_view>

#include "editor/document/CommandEditorModel.h"
#include "editor/document/CommandLexer.h"
#include "editor/document/CommandLine.h"

namespace {

void LexAll(std::string_view text, editor::LexMode mode) {
    editor::LineCursor cursor{text};
    std::string previous;
    do {
        previous = editor::NextLexeme(cursor, mode, previous);
        if (cursor.pos > text.size()) __builtin_trap();
    } while (!previous.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto buffer = std::make_unique<char[]>(size);
    std::copy(data, data + size, buffer.get());
    const std::string_view line(buffer.get(), size);
    LexAll(line, editor::LexMode::Line);
    LexAll(line, editor::LexMode::Template);

    static const auto words = editor::CommandWords(editor::FeatureMask::kAll);
    editor::CommandEditorModel model;
    if (model.OpenOnLine(line, words) == editor::LineOpening::ChooseForm)
        for (int form = 0; form < static_cast<int>(model.Forms().size()); ++form) model.MatchChosenForm(form);
    (void)model.BuildLine();

    // The line as a form: the template reader meets the same text.
    editor::MatchProgress progress;
    progress.values.resize(4);
    editor::MatchForm("SET_SUPPLY [ 1 ] = ON;", 0, line, progress);
    return 0;
}
