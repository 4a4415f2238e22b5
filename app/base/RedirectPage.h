// A page that sends the browser on to an address that carries a secret (a
// login filled into it), so that the address is handed to the desktop's
// opener as a file path only: a command line is readable by every local
// user, the page by its owner alone.
#pragma once

#include <QString>
#include <QUrl>
#include <optional>

class TRedirectPage {
public:
    TRedirectPage() = default;
    // Removes the page: the browser has read it by then.
    ~TRedirectPage();
    TRedirectPage(const TRedirectPage&) = delete;
    TRedirectPage& operator=(const TRedirectPage&) = delete;

    // Writes a new page leading to `url`, titled `title`, into the user's
    // private runtime folder (mode 0700, the page 0600), replacing the
    // page written before; its path, or none when it cannot be written.
    std::optional<QString> Write(const QUrl& url, const QString& title);

private:
    void Remove();

    QString path_;
};
