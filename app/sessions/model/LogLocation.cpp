#include "sessions/model/LogLocation.h"

#include <limits>

#include "base/AppStrings.h"

namespace {

const QString kParseErrorIn = QStringLiteral("parse error in '");
const QString kScriptExtension = QStringLiteral(".tdl");
const QString kBannerOpening = QStringLiteral(" ==== ");
// From the quote that closes the file name to the blank before the number:
// "', line ".
constexpr qsizetype kQuoteToNumber = 7;

QString Word(AppText resource) { return QString::fromUtf8(AppStrings().Text(resource)).toLower(); }

// The integer at `from` as "%d" reads it: blanks skipped, an optional sign,
// at least one digit; nothing past the text's end or beyond int.
std::optional<int> ReadInt(const QString& text, qsizetype from) {
    qsizetype i = from;
    while (i < text.size() && text[i].isSpace()) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    const qsizetype digits = i;
    long long value = 0;
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        if (value > std::numeric_limits<int>::max()) return std::nullopt;
    }
    if (i == digits) return std::nullopt;
    return static_cast<int>(negative ? -value : value);
}

// Lower-casing keeps positions for the texts a log holds; where it would
// not, positions are taken in the lower-cased text itself.
const QString& CaseSource(const QString& original, const QString& lower) {
    return original.size() == lower.size() ? original : lower;
}

std::optional<ScriptLocation> ParseErrorLocation(const QString& text, const QString& lower, qsizetype at) {
    const qsizetype start = at + kParseErrorIn.size();
    const qsizetype quote = lower.indexOf(QLatin1Char('\''), start);
    if (quote < 0) return std::nullopt;
    const std::optional<int> line = ReadInt(lower, quote + kQuoteToNumber);
    if (!line) return std::nullopt;
    return ScriptLocation{CaseSource(text, lower).mid(start, quote - start), *line};
}

// "<...>\"name.tdl" or, without a quote, the line from its start.
QString FileNameInLine(const QString& text, const QString& lower, qsizetype extension) {
    const qsizetype quote = extension > 0 ? lower.lastIndexOf(QLatin1Char('"'), extension - 1) : -1;
    const qsizetype start = quote + 1;
    return CaseSource(text, lower).mid(start, extension + kScriptExtension.size() - start);
}

// The script whose banner ("[Info   ] ==== name.tdl ====") is nearest above
// the clicked line; the first line of the log is never a banner.
QString FileNameFromBanner(const QStringList& lines, int clicked) {
    const QString banner = QString::fromUtf8(AppStrings().Text(AppText::kInfoTag)) + kBannerOpening;
    for (int i = clicked - 1; i >= 1; --i) {
        const QString& candidate = lines[i];
        const qsizetype at = candidate.indexOf(banner);
        if (at < 0) continue;
        const qsizetype start = at + banner.size();
        const qsizetype extension = candidate.indexOf(kScriptExtension, start, Qt::CaseInsensitive);
        if (extension < 0) continue;
        return candidate.mid(start, extension + kScriptExtension.size() - start);
    }
    return {};
}

std::optional<ScriptLocation> ErrorLineLocation(const QStringList& lines, int clicked, const QString& lower) {
    const QString& text = lines[clicked];
    const QString lineWord = Word(AppText::kLineWord);
    const std::optional<int> line = ReadInt(lower, lower.indexOf(lineWord) + lineWord.size());
    if (!line) return std::nullopt;
    const qsizetype extension = lower.indexOf(kScriptExtension);
    const QString file = extension >= 0 ? FileNameInLine(text, lower, extension) : FileNameFromBanner(lines, clicked);
    if (file.isEmpty()) return std::nullopt;
    return ScriptLocation{file, *line};
}

}  // namespace

std::optional<ScriptLocation> ScriptLocationOfLogLine(const QStringList& lines, int clicked) {
    if (clicked < 0 || clicked >= lines.size()) return std::nullopt;
    const QString lower = lines[clicked].toLower();
    const qsizetype parseError = lower.indexOf(kParseErrorIn);
    if (parseError >= 0) return ParseErrorLocation(lines[clicked], lower, parseError);
    if (!lower.contains(Word(AppText::kLineWord)) || !lower.contains(Word(AppText::kErrorWord))) return std::nullopt;
    return ErrorLineLocation(lines, clicked, lower);
}
