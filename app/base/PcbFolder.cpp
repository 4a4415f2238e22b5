#include "base/PcbFolder.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "base/Utilities.h"

namespace {

bool IsControl(char16_t c) { return c < 0x20 || c == 0x7F; }

bool IsRefusedChar(QChar c) { return IsInvalidFileNameChar(c.unicode()) || IsControl(c.unicode()); }

// The file systems' limit on one file name, and the extension (".tts",
// ".tdl", ".log") the longest file made from a name adds to it.
constexpr qsizetype kMaxFileNameBytes = 255;
constexpr qsizetype kExtensionBytes = 4;

}  // namespace

bool IsValidFileName(const QString& name) {
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral("..")) return false;
    // A description file keeps no space at either end of a value.
    if (name.front().isSpace() || name.back().isSpace()) return false;
    if (name.toUtf8().size() > kMaxFileNameBytes) return false;
    return std::none_of(name.begin(), name.end(), IsRefusedChar);
}

bool IsValidFileName(std::string_view utf8) {
    const QString name = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    const QByteArray back = name.toUtf8();
    return std::string_view(back.constData(), static_cast<size_t>(back.size())) == utf8 && IsValidFileName(name);
}

bool IsValidName(const QString& name) {
    return IsValidFileName(name) && name.toUtf8().size() <= kMaxFileNameBytes - kExtensionBytes;
}

bool IsValidName(std::string_view utf8) {
    return IsValidFileName(utf8) && utf8.size() <= static_cast<size_t>(kMaxFileNameBytes - kExtensionBytes);
}

std::optional<QString> PathInFolder(const QString& folder, const QString& name) {
    if (folder.isEmpty() || !IsValidFileName(name)) return std::nullopt;
    return folder + QLatin1Char('/') + name;
}

std::optional<QString> FolderFileOf(const QString& folder, const QString& path) {
    const QFileInfo info(path);
    if (!info.isAbsolute()) return PathInFolder(folder, path);
    if (folder.isEmpty() || QDir::cleanPath(info.absolutePath()) != QDir::cleanPath(QDir(folder).absolutePath()))
        return std::nullopt;
    return PathInFolder(folder, info.fileName());
}

void ShowInvalidName() { ShowErrorMessage(AppText::kInvalidScriptName, QString()); }
