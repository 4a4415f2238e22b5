// Readable QString values in test failures. Every test file that compares
// QStrings includes this, so that all of them print alike.
#pragma once

#include <QString>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
