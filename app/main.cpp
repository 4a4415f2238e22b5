/*
 * Builds the QApplication that widgets need and runs RunOrdwin with the executable's path; any
 * exception that escapes becomes an error box, then kExitFailure is returned.
 */
#include <QApplication>
#include <exception>

#include "base/PromptService.h"
#include "shell/Program.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    try {
        return RunOrdwin(QCoreApplication::applicationFilePath());
    } catch (const std::exception& error) {
        PromptService::Current().Show(PromptService::Icon::Error, QString(), QString::fromUtf8(error.what()),
                                      PromptService::Buttons::Ok);
    } catch (...) {
        // An exception of unknown type has no text to show.
        PromptService::Current().Show(PromptService::Icon::Error, QString(), QString(), PromptService::Buttons::Ok);
    }
    return kExitFailure;
}
