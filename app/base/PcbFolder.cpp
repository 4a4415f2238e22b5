#include "base/PcbFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <filesystem>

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

namespace {

namespace fs = std::filesystem;

// Links followed one after another before a path is taken for a loop.
constexpr int kMaxLinkHops = 40;

fs::path FsPath(const QString& path) { return fs::path(QFile::encodeName(path).toStdString()); }

// Where the path really leads; empty when that cannot be told. Links at
// its end are followed by hand, since a dangling one still leads where a
// write would create the file.
fs::path RealPlace(const fs::path& path) {
    std::error_code ec;
    fs::path place = fs::absolute(path, ec);
    // "dir/" names the folder itself.
    if (!place.has_filename()) place = place.parent_path();
    // A missing file is no error here: it is where a write would go.
    std::error_code missing;
    for (int hop = 0; !ec && fs::is_symlink(fs::symlink_status(place, missing)); ++hop) {
        if (hop == kMaxLinkHops) return {};
        const fs::path target = fs::read_symlink(place, ec);
        place = target.is_absolute() ? target : place.parent_path() / target;
    }
    if (ec) return {};
    const fs::path real = fs::weakly_canonical(place, ec);
    return ec ? fs::path() : real;
}

bool LiesIn(const fs::path& realFile, const fs::path& realFolder) {
    if (realFile.empty() || realFolder.empty()) return false;
    const fs::path relative = realFile.lexically_relative(realFolder);
    return !relative.empty() && relative != "." && *relative.begin() != "..";
}

}  // namespace

std::optional<QString> PathInFolder(const QString& folder, const QString& name) {
    if (folder.isEmpty() || !IsValidFileName(name)) return std::nullopt;
    const QString path = folder + QLatin1Char('/') + name;
    // The name may be a link that leads out of the folder.
    if (!LiesIn(RealPlace(FsPath(path)), RealPlace(FsPath(folder)))) return std::nullopt;
    return path;
}

std::optional<QString> FolderFileOf(const QString& folder, const QString& path) {
    const QFileInfo info(path);
    if (!info.isAbsolute()) return PathInFolder(folder, path);
    if (folder.isEmpty() || RealPlace(FsPath(QDir::cleanPath(info.absolutePath()))) != RealPlace(FsPath(folder)))
        return std::nullopt;
    return PathInFolder(folder, info.fileName());
}

std::optional<QString> StoredFolderPath(const QString& root, const QString& stored) {
    const bool isPath = stored.contains(QLatin1Char('/')) || stored.contains(QLatin1Char('\\'));
    if (!isPath) return PathInFolder(root, stored);
    if (!QFileInfo(stored).isAbsolute()) return std::nullopt;
    return stored;
}

void ShowInvalidName() { ShowErrorMessage(AppText::kInvalidScriptName, QString()); }
