/*
 * Writes an HTML page that forwards the browser to a URL into a folder under the runtime location
 * that only this user may use, and unlinks the page when it is replaced or when the owner is
 * destroyed. path_ names the current page and is empty when there is none.
 */
#include "base/RedirectPage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QStandardPaths>
#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

constexpr mode_t kPrivateFolder = 0700;

// The folder of the program's pages in the runtime folder: made private,
// and refused when it is anything but a private folder of this user.
std::optional<std::string> PrivateFolder() {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) return std::nullopt;
    const std::string folder = runtime.toStdString() + "/ordwin-pages";
    if (mkdir(folder.c_str(), kPrivateFolder) != 0 && errno != EEXIST) return std::nullopt;
    struct stat status {};
    // lstat does not follow links, so a symlink at this name fails S_ISDIR. A folder owned by
    // anyone else, or with any mode other than exactly 0700, is refused too.
    if (lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != geteuid() ||
        (status.st_mode & 0777) != kPrivateFolder)
        return std::nullopt;
    return folder;
}

QByteArray HtmlEscaped(const QString& text) { return text.toHtmlEscaped().toUtf8(); }

QByteArray PageText(const QUrl& url, const QString& title) {
    const QByteArray address = HtmlEscaped(QString::fromLatin1(url.toEncoded(QUrl::FullyEncoded)));
    const QByteArray caption = HtmlEscaped(title);
    // The refresh and the link both carry the escaped address, so a quote in it cannot end the
    // attribute.
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n<meta http-equiv=\"refresh\" content=\"0; url=" +
           address + "\">\n<title>" + caption + "</title></head>\n<body><a href=\"" + address + "\">" + caption +
           "</a></body></html>\n";
}

bool WriteAll(int fd, const QByteArray& data) {
    qsizetype written = 0;
    while (written < data.size()) {
        const ssize_t n = write(fd, data.constData() + written, static_cast<size_t>(data.size() - written));
        // A write interrupted by a signal is retried. An error or a zero-byte write gives up, and
        // a short write continues from where it stopped.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += n;
    }
    return true;
}

}  // namespace

TRedirectPage::~TRedirectPage() { Remove(); }

void TRedirectPage::Remove() {
    if (!path_.isEmpty()) unlink(path_.toStdString().c_str());
    path_.clear();
}

std::optional<QString> TRedirectPage::Write(const QUrl& url, const QString& title) {
    Remove();
    const std::optional<std::string> folder = PrivateFolder();
    if (!folder) return std::nullopt;
    // mkstemps makes the file new, with mode 0600.
    std::string path = *folder + "/page-XXXXXX.html";
    // The last five characters, ".html", are kept, and mkstemps replaces the six X's inside path
    // in place.
    const int fd = mkstemps(path.data(), static_cast<int>(std::string_view(".html").size()));
    if (fd < 0) return std::nullopt;
    const bool written = WriteAll(fd, PageText(url, title));
    const bool closed = close(fd) == 0;
    // This is set before the check so that Remove also deletes a page left half written.
    path_ = QString::fromStdString(path);
    if (!written || !closed) {
        Remove();
        return std::nullopt;
    }
    return path_;
}
