#include "editor/HelpProvider.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QUrl>

#include "base/DesktopOpener.h"
#include "base/Utilities.h"

namespace {

constexpr char kManual[] = "Help/Manual_Test_Language_Description.chm";

}  // namespace

TManualHelpProvider::TManualHelpProvider()
    : manualFile_(QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(kManual)) {}

// The desktop's viewer for the manual's format is asked to open it; the
// topic travels as the URL's fragment, for viewers that follow one.
bool TManualHelpProvider::ShowTopic(int helpContext) {
    if (!QFileInfo(manualFile_).isFile()) {
        ShowManualNotInstalled(manualFile_);
        return false;
    }
    QUrl url = QUrl::fromLocalFile(manualFile_);
    url.setFragment(QString::number(helpContext));
    OpenUrlWithDesktop(url, QCoreApplication::instance());
    return true;
}
