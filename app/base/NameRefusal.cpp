#include "base/NameRefusal.h"

#include <array>
#include <utility>

#include "base/AppStrings.h"
#include "base/Utilities.h"

namespace {

// A name quoted in a box is cut to this length in its middle, so that both
// its ends show (a path's folder and file): a refused name may be far
// longer than a box is wide, and a name this long still fits a box's line.
constexpr qsizetype kQuotedChars = 40;
const QString kElision = QStringLiteral("...");

constexpr std::array kFaultTexts = std::to_array<std::pair<NameFault, AppText>>({
    {NameFault::kEmpty, AppText::kNameEmpty},
    {NameFault::kReserved, AppText::kNameReserved},
    {NameFault::kSpaceAtEnd, AppText::kNameSpaceAtEnd},
    {NameFault::kCharacter, AppText::kNameHoldsCharacter},
    {NameFault::kControlCharacter, AppText::kNameControlCharacter},
    {NameFault::kNotText, AppText::kNameNotText},
    {NameFault::kTooLong, AppText::kNameTooLong},
    {NameFault::kLeavesFolder, AppText::kNameLeavesFolder},
});

constexpr std::array kThingWords = std::to_array<std::pair<NamedThing, AppText>>({
    {NamedThing::kScript, AppText::kScriptNameWord},
    {NamedThing::kPcb, AppText::kPcbNameWord},
    {NamedThing::kScriptDirectory, AppText::kScriptDirectoryWord},
    {NamedThing::kFile, AppText::kFileWord},
});

template <class Key, size_t N>
AppText Lookup(const std::array<std::pair<Key, AppText>, N>& table, Key key) {
    for (const auto& [k, text] : table)
        if (k == key) return text;
    return AppText::kNone;
}

QString Word(NamedThing thing) { return QString::fromUtf8(AppStrings().Text(Lookup(kThingWords, thing))); }

QString Quoted(const QString& name) {
    if (name.size() <= kQuotedChars) return name;
    const qsizetype kept = kQuotedChars - kElision.size();
    // No character is split: a pair of surrogates stays whole or goes.
    qsizetype head = kept / 2;
    qsizetype tail = kept - head;
    if (name.at(head - 1).isHighSurrogate()) --head;
    if (name.at(name.size() - tail).isLowSurrogate()) --tail;
    return name.left(head) + kElision + name.right(tail);
}

}  // namespace

QString NameFaultText(NamedThing thing, NameFault fault) {
    const int limit = thing == NamedThing::kFile ? kMaxFileNameBytes : kMaxNameBytes;
    return QString::fromUtf8(AppStrings().Format(Lookup(kFaultTexts, fault), limit));
}

QString TypedNameRefusal(NamedThing thing, const QString& name, NameFault fault) {
    return QString::fromUtf8(AppStrings().Format(AppText::kNameRefused, Word(thing).toUtf8().constData(),
                                                 Quoted(name).toUtf8().constData(),
                                                 NameFaultText(thing, fault).toUtf8().constData()));
}

QString NamedRefusal(NamedThing thing, const QString& name, NameFault fault) {
    return QString::fromUtf8(AppStrings().Format(AppText::kNamedNameRefused, Word(thing).toUtf8().constData(),
                                                 Quoted(name).toUtf8().constData(),
                                                 NameFaultText(thing, fault).toUtf8().constData()));
}

void ShowTypedNameRefused(NamedThing thing, const QString& name, NameFault fault) {
    ShowErrorMessage(AppText::kNameRefused, TypedNameRefusal(thing, name, fault));
}

void ShowNameRefused(NamedThing thing, const QString& name, NameFault fault) {
    ShowErrorMessage(AppText::kNamedNameRefused, NamedRefusal(thing, name, fault));
}
