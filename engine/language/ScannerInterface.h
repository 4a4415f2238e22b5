// The scanner's entry points, as the parser and the tests use them.
#pragma once

#include <stdexcept>
#include <string_view>

#include "Grammar.hpp"
#include "language/ScanState.h"

namespace calvex::language {

// A failure that ends the scan (no memory for the input buffer).
class TScanFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] void ScannerFailed(const char* message);

// The next symbol of the text the scanner was opened on.
TGrammar::symbol_type ScanNext(yyscan_t scanner);

// A scanner over a copy of `text`, reporting its position in `state`.
class TScanner {
public:
    TScanner(std::string_view text, TScanState& state);
    ~TScanner();
    TScanner(const TScanner&) = delete;
    TScanner& operator=(const TScanner&) = delete;

    yyscan_t Handle() const { return handle_; }
    TGrammar::symbol_type Next() { return ScanNext(handle_); }

private:
    yyscan_t handle_ = nullptr;
};

}  // namespace calvex::language
