/*
 * Turns a PCB's stored script-directory value into a full path under root_ and back. When the
 * value changes, it keeps, moves or creates the folder. MoveScriptDirectory reports which of these
 * happened in a MoveResult, and Undo reverses exactly that.
 */
#include "pcbs/activation/ScriptDirectory.h"

#include <QDir>
#include <QFileInfo>
#include <filesystem>

#include "base/AppStrings.h"
#include "base/PcbFolder.h"
#include "base/Utilities.h"

QString CannotCreateText(const QString& path) {
    return QString::fromUtf8(AppStrings().Format(AppText::kCannotCreateDirectory, path.toUtf8().constData()));
}

QString TScriptDirectory::FullPath(const QString& value) const {
    // An empty value stays empty rather than resolving to the root, and a value that cannot be
    // resolved also becomes empty.
    if (value.isEmpty()) return value;
    return StoredFolderPath(root_, value).value_or(QString());
}

QString TScriptDirectory::StoredForm(const QString& path) const {
    const QFileInfo info(path);
    // A folder directly inside the root is stored by its name only, e.g. root/x gives x; any other
    // path is stored whole.
    if (QDir::cleanPath(info.absolutePath()) == QDir::cleanPath(root_)) return info.fileName();
    return path;
}

bool TScriptDirectory::CreateDirectory(const QString& path) {
    std::error_code ec;
    std::filesystem::create_directories(path.toStdString(), ec);
    // Success needs both no error and the folder existing afterwards.
    return !ec && DirectoryExists(path);
}

bool TScriptDirectory::MoveDirectory(const QString& from, const QString& to) {
    namespace fs = std::filesystem;
    const fs::path source = from.toStdString();
    const fs::path target = to.toStdString();
    std::error_code ec;
    if (!fs::is_directory(source, ec)) return false;
    fs::rename(source, target, ec);
    if (!ec) return true;
    // A rename fails across file systems; any other failure ends the move.
    if (ec != std::errc::cross_device_link) return false;
    // Another file system: copy, and remove the original only when the copy is whole.
    fs::copy(source, target, fs::copy_options::recursive, ec);
    if (ec) {
        fs::remove_all(target, ec);
        return false;
    }
    fs::remove_all(source, ec);
    return true;
}

TScriptDirectory::MoveResult TScriptDirectory::MoveScriptDirectory(const QString& oldValue,
                                                                   const QString& newValue) const {
    if (newValue.isEmpty()) {
        // Clearing a value that was set asks first; declining keeps the old value.
        if (!oldValue.isEmpty() && !AskYesNo(AppText::kLeaveEmpty)) return {true, oldValue, {}, {}, {}, {}};
        return {true, {}, {}, {}, {}, {}};
    }
    const QString oldPath = FullPath(oldValue);
    const QString newPath = FullPath(newValue);
    if (!DirectoryExists(newPath)) {
        // A missing new folder is either the old one moved there, when the user agrees, or created
        // empty.
        if (!oldValue.isEmpty() && AskYesNo(AppText::kRenameOriginalDirectory)) {
            if (!MoveDirectory(oldPath, newPath))
                return {false, {}, QString::fromUtf8(AppStrings().Text(AppText::kCannotMoveDirectory)), {}, {}, {}};
            return {true, StoredForm(newPath), {}, oldPath, newPath, {}};
        }
        if (!CreateDirectory(newPath)) return {false, {}, CannotCreateText(newPath), {}, {}, {}};
        return {true, StoredForm(newPath), {}, {}, {}, newPath};
    }
    return {true, StoredForm(newPath), {}, {}, {}, {}};
}

void TScriptDirectory::Undo(const MoveResult& moved) {
    std::error_code ignored;
    // Moves the folder back before removing a made folder; remove deletes only an empty directory.
    if (!moved.movedFrom.isEmpty()) MoveDirectory(moved.movedTo, moved.movedFrom);
    if (!moved.madeFolder.isEmpty()) std::filesystem::remove(moved.madeFolder.toStdString(), ignored);
}
