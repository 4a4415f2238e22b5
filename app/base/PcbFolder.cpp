#include "base/PcbFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>
#include <filesystem>

#include "base/Utilities.h"

namespace {

constexpr std::string_view kScriptSuffix = ".tdl";
const QString kQScriptSuffix = QString::fromLatin1(kScriptSuffix);

// C0, DEL and C1: a tab or a line break is a control, not a space.
bool IsControl(char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

NameFault FaultWithin(const QString& name, qsizetype maxBytes) {
    if (name.isEmpty()) return NameFault::kEmpty;
    if (name == QStringLiteral(".") || name == QStringLiteral("..")) return NameFault::kReserved;
    if (std::any_of(name.begin(), name.end(), [](QChar c) { return IsControl(c.unicode()); }))
        return NameFault::kControlCharacter;
    if (name.front().isSpace() || name.back().isSpace()) return NameFault::kSpaceAtEnd;
    if (std::any_of(name.begin(), name.end(), [](QChar c) { return IsInvalidFileNameChar(c.unicode()); }))
        return NameFault::kCharacter;
    return name.toUtf8().size() > maxBytes ? NameFault::kTooLong : NameFault::kNone;
}

// The stored name is held to the typed name's rule: decoded whole (a
// leading byte order mark is a character of the name, not dropped), then
// checked as text.
NameFault FaultWithin(std::string_view utf8, qsizetype maxBytes) {
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    const QString name = decoder(QByteArrayView(utf8.data(), static_cast<qsizetype>(utf8.size())));
    const QByteArray back = name.toUtf8();
    if (std::string_view(back.constData(), static_cast<size_t>(back.size())) != utf8) return NameFault::kNotText;
    return FaultWithin(name, maxBytes);
}

}  // namespace

NameFault FileNameFaultOf(const QString& name) { return FaultWithin(name, kMaxFileNameBytes); }
NameFault FileNameFaultOf(std::string_view utf8) { return FaultWithin(utf8, kMaxFileNameBytes); }
bool IsValidFileName(const QString& name) { return FileNameFaultOf(name) == NameFault::kNone; }
bool IsValidFileName(std::string_view utf8) { return FileNameFaultOf(utf8) == NameFault::kNone; }

NameFault NameFaultOf(const QString& name) { return FaultWithin(name, kMaxNameBytes); }
NameFault NameFaultOf(std::string_view utf8) { return FaultWithin(utf8, kMaxNameBytes); }
bool IsValidName(const QString& name) { return NameFaultOf(name) == NameFault::kNone; }
bool IsValidName(std::string_view utf8) { return NameFaultOf(utf8) == NameFault::kNone; }

QString ScriptFileOf(const QString& name) { return name.endsWith(kQScriptSuffix) ? name : name + kQScriptSuffix; }
std::string ScriptFileOf(std::string_view utf8) {
    return utf8.ends_with(kScriptSuffix) ? std::string(utf8) : std::string(utf8) + std::string(kScriptSuffix);
}

QString BareScriptName(const QString& name) {
    return name.endsWith(kQScriptSuffix) ? name.chopped(kQScriptSuffix.size()) : name;
}

NameFault ScriptNameFaultOf(const QString& name) { return NameFaultOf(BareScriptName(name)); }
NameFault ScriptNameFaultOf(std::string_view utf8) {
    if (utf8.ends_with(kScriptSuffix)) utf8.remove_suffix(kScriptSuffix.size());
    return NameFaultOf(utf8);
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

NameFault FolderFileFault(const QString& folder, const QString& path) {
    if (FolderFileOf(folder, path)) return NameFault::kNone;
    const bool bare = !path.contains(QLatin1Char('/')) && !path.contains(QLatin1Char('\\'));
    const NameFault fault = bare ? FileNameFaultOf(path) : NameFault::kNone;
    return fault == NameFault::kNone ? NameFault::kLeavesFolder : fault;
}
