// Conversions between the stores' UTF-8 values and Qt's types.
#pragma once

#include <QString>
#include <QVariant>
#include <string>

#include "pcbs/database/CellValue.h"

// Turns the stores' UTF-8 text and cell values into Qt types, sizing text by its byte count rather
// than by a terminator.
inline QString ToQString(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// An empty cell (monostate) becomes an invalid QVariant.
inline QVariant ToQVariant(const TCellValue& value) {
    if (const int* number = std::get_if<int>(&value)) return *number;
    if (const std::string* text = std::get_if<std::string>(&value)) return ToQString(*text);
    return {};
}
