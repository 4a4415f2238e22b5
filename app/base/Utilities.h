// Small helpers shared by the program's screens: list selection, name
// checks, message boxes keyed by resource number, thread names and the
// names shown for board-type codes.
#pragma once

#include <QString>

#include "base/AppStrings.h"
#include "base/PromptService.h"

class QComboBox;
class QListWidget;

// Selects the first item whose text equals `text` exactly; selects none
// (index -1) and returns false when no item matches.
bool SelectItemByText(QComboBox* list, const QString& text);
bool SelectItemByText(QListWidget* list, const QString& text);

// Characters that may not appear in a path, or in a file name (the rule for
// names is IsValidName, base/PcbFolder.h).
bool IsInvalidPathChar(char16_t c);
bool IsInvalidFileNameChar(char16_t c);

bool DirectoryExists(const QString& path);

// A message box's title: the number of the text it shows.
QString MessageTitle(AppText resource);
// Message box titled with the resource number; an empty text shows the
// resource's own text.
void ShowErrorMessage(AppText resource, const QString& text);
void ShowInfoMessage(AppText resource, const QString& text);
// Where no program opens a file (no desktop launcher installed), says so.
void ShowCannotOpenFile(const QString& path);
// Names the manual (its file name) that a help or documentation click found missing.
void ShowManualNotInstalled(const QString& path);
// Asks the resource's question (Yes/No, empty caption); true on Yes.
// Return gives `defaultButton`.
bool AskYesNo(AppText resource, PromptService::Answer defaultButton = PromptService::Answer::Yes);

void SetThreadName(const QString& name);

// The model name shown for a board-type code, and back. Names compare
// exactly; an unknown name gives 0.
QString BoardTypeName(int code);
int BoardTypeId(const QString& name);
// The code the engine builds a board's driver for, from the code the
// program lists it under (what the board reports about itself): a QTX50
// says 3, which the engine gives the QTX60's driver; its own is 80.
int EngineBoardType(int code);
