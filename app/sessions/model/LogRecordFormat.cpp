/*
 * Turns one engine log record into log-window lines. Debug records are dropped unless shown,
 * markers carry no lines, and an empty text gives a single empty line. Otherwise each text line
 * gets the kind's tag, or blanks of the tag's width after the first line, then the indent.
 */
#include "sessions/model/LogRecordFormat.h"

#include <algorithm>

#include "base/AppStrings.h"
#include "calvex/Calvex.h"

namespace {

AppText TagResource(int kind) {
    switch (kind) {
    case VelLogInfo: return AppText::kInfoTag;
    case VelLogFailure: return AppText::kFailureTag;
    case VelLogDebug: return AppText::kDebugTag;
    case VelLogVerdict: return AppText::kVerdictTag;
    case VelLogError: return AppText::kErrorTag;
    default: return AppText::kNone;
    }
}

// Depth 1 and 2 both give one blank, depth n gives n - 1.
QString Indent(int value) {
    if (value <= 0) return {};
    // For example, value 1 or 2 gives one blank, 5 gives four, and 100 is clamped to 40 and gives
    // 39.
    return QString(std::max(1, std::min(value, kMaxLogIndent) - 1), QLatin1Char(' '));
}

}  // namespace

QString LogTag(int kind) {
    const AppText resource = TagResource(kind);
    return resource != AppText::kNone ? QString::fromUtf8(AppStrings().Text(resource)) : QString();
}

FormattedLogRecord FormatLogRecord(const QString& text, int kind, int value, bool showDebug) {
    FormattedLogRecord record;
    // The default action is kDropped, so the caller appends nothing.
    if (kind == VelLogDebug && !showDebug) return record;
    if (kind == VelLogMarker) {
        record.action = FormattedLogRecord::kMarker;
        return record;
    }
    record.action = FormattedLogRecord::kLines;
    if (text.isEmpty()) {
        record.lines.append(QString());
        return record;
    }
    const QString indent = Indent(value);
    // Unknown kinds get an empty tag, so their first line starts with the separating blank.
    QString tag = LogTag(kind);
    for (const QString& piece : text.split(QLatin1Char('\n'))) {
        record.lines.append(tag + QLatin1Char(' ') + indent + piece);
        // Continuation lines replace the tag with blanks of its width, so with the same indent
        // their text lines up under the first.
        tag = QString(kLogTagWidth, QLatin1Char(' '));
    }
    return record;
}
