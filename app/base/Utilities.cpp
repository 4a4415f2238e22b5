/*
 * Implements the shared screen helpers: selecting list items by exact text, character checks, and
 * message boxes titled with their resource number and shown through PromptService::Current. It
 * also translates between board-type codes and model names, and kBoardTypes drives the reading of
 * names back into codes.
 */
#include "base/Utilities.h"

#include <QComboBox>
#include <QFileInfo>
#include <QListWidget>
#include <filesystem>

#include "base/AppStrings.h"
#include "base/PromptService.h"
#include "platform/Thread.h"

namespace {

// One board type: its code, its model name, and, for some types, two resource texts that also read
// back as that code.
struct BoardTypeNames {
    int code;
    const char* model;
    AppText testHeadResource;  // kNone: none
    AppText jigboxResource;
};

// In the order names are tried when read back.
constexpr BoardTypeNames kBoardTypes[] = {
    {3, "QTX50", AppText::kNone, AppText::kNone},
    {4, "QTX60", AppText::kNone, AppText::kNone},
    {1, "QTX80B", AppText::kNone, AppText::kNone},
    {7, "QTX80U", AppText::kNone, AppText::kNone},
    {5, "QTX80E", AppText::kNone, AppText::kNone},
    {8, "QTX21", AppText::kTestHeadT1, AppText::kJigboxType1},
    {9, "QTX22", AppText::kTestHeadT2, AppText::kJigboxType2},
    {10, "QTX23", AppText::kTestHeadT3, AppText::kJigboxType3},
};

QString ResourceText(AppText resource) { return QString::fromUtf8(AppStrings().Text(resource)); }

// The title is always the resource number. An empty text falls back to the resource's own text, so
// ShowErrorMessage(id, QString()) shows id's text.
void ShowMessage(PromptService::Icon icon, AppText resource, const QString& text) {
    PromptService::Current().Show(icon, MessageTitle(resource), text.isEmpty() ? ResourceText(resource) : text,
                                  PromptService::Buttons::Ok);
}

}  // namespace

bool SelectItemByText(QComboBox* list, const QString& text) {
    for (int i = 0; i < list->count(); ++i) {
        if (list->itemText(i) == text) {
            list->setCurrentIndex(i);
            return true;
        }
    }
    // When nothing matches, the selection is cleared instead of leaving the previous item chosen.
    list->setCurrentIndex(-1);
    return false;
}

bool SelectItemByText(QListWidget* list, const QString& text) {
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->text() == text) {
            list->setCurrentRow(i);
            return true;
        }
    }
    list->setCurrentRow(-1);
    return false;
}

bool IsInvalidPathChar(char16_t c) {
    return c == u'*' || c == u'?' || c == u'"' || c == u'<' || c == u'>' || c == u'|' || c == u'^';
}

bool IsInvalidFileNameChar(char16_t c) { return IsInvalidPathChar(c) || c == u':' || c == u'\\' || c == u'/'; }

bool DirectoryExists(const QString& path) {
    std::error_code ec;
    // The error_code overload keeps a missing or unreadable path from throwing; such a path just
    // gives false.
    return !path.isEmpty() && std::filesystem::is_directory(path.toStdString(), ec);
}

// The enum's number: a resource whose value is 42 gives the title "42".
QString MessageTitle(AppText resource) { return QString::number(static_cast<int>(resource)); }

void ShowErrorMessage(AppText resource, const QString& text) {
    ShowMessage(PromptService::Icon::Error, resource, text);
}

void ShowInfoMessage(AppText resource, const QString& text) {
    ShowMessage(PromptService::Icon::Information, resource, text);
}

void ShowCannotOpenFile(const QString& path) {
    ShowErrorMessage(AppText::kCannotOpenFile,
                     QString::fromUtf8(AppStrings().Format(AppText::kCannotOpenFile, path.toUtf8().constData())));
}

void ShowManualNotInstalled(const QString& path) {
    // Only the file name, without its folder, goes into the message.
    const QByteArray name = QFileInfo(path).fileName().toUtf8();
    ShowErrorMessage(AppText::kManualNotInstalled,
                     QString::fromUtf8(AppStrings().Format(AppText::kManualNotInstalled, name.constData())));
}

bool AskYesNo(AppText resource, PromptService::Answer defaultButton) {
    return PromptService::Current().Show(PromptService::Icon::Question, QString(), ResourceText(resource),
                                         PromptService::Buttons::YesNo, defaultButton) == PromptService::Answer::Yes;
}

void SetThreadName(const QString& name) { platform::SetThreadName(name.toStdString()); }

QString BoardTypeName(int code) {
    switch (code) {
    case 1: return "QTX80B";
    case 3: return "QTX50";
    case 4: return "QTX55";
    case 5: return "QTX80E";
    case 7: return "QTX80U";
    case 8: return "QTX21";
    case 9: return "QTX22";
    case 10: return "QTX23";
    // Codes outside the list are shown with their number, so 12 gives "<unknown: 12>".
    default: return QString("<unknown: %1>").arg(code);
    }
}

int EngineBoardType(int code) {
    constexpr int kListedQtx50 = 3;
    constexpr int kEngineQtx50 = 80;
    // Every code except 3 passes through unchanged: 3 gives 80, and 4 stays 4.
    return code == kListedQtx50 ? kEngineQtx50 : code;
}

int BoardTypeId(const QString& name) {
    // Types are tried in kBoardTypes order and the first match wins. A type matches on its model
    // name or, for the three types that have resources, on either resource text.
    for (const BoardTypeNames& type : kBoardTypes) {
        if (name == QLatin1String(type.model)) return type.code;
        if (type.testHeadResource != AppText::kNone &&
            (name == ResourceText(type.testHeadResource) || name == ResourceText(type.jigboxResource)))
            return type.code;
    }
    // A name that matches nothing, including an empty name, gives 0.
    return 0;
}
