/*
 * Checks an archive's entries against the limits by their stated sizes before anything is written,
 * and counts the bytes really inflated during extraction through TExtractionBudget. After a false
 * Take, Refusal gives the reason for that refusal. It also parses the "Qtxs" list, flattens text
 * to one line and builds copy names.
 */
#include "pcbs/archive/PcbArchiveRules.h"

#include <charconv>

#include "base/NameRefusal.h"
#include "base/PcbFolder.h"

namespace pcbfile {

namespace {

std::string EntryTooLarge(std::string_view name) { return "the entry '" + OneLine(name) + "' is too large"; }

const char* const kFilesTooLarge = "its files are too large";

}  // namespace

bool TExtractionBudget::Take(uint64_t bytes) {
    // The check subtracts what was already counted from the limit, so the sum cannot overflow. For
    // example, with a 64 MiB entry limit and 60 MiB counted, a 5 MiB chunk is refused. The flag is
    // reset on every call.
    entryTooLarge_ = bytes > limits_.entryBytes - entryBytes_;
    if (entryTooLarge_ || bytes > limits_.totalBytes - totalBytes_) return false;
    entryBytes_ += bytes;
    totalBytes_ += bytes;
    return true;
}

std::string TExtractionBudget::Refusal(std::string_view name) const {
    // When both limits are passed, the per-entry reason wins.
    return entryTooLarge_ ? EntryTooLarge(name) : kFilesTooLarge;
}

std::optional<std::string> CheckArchiveEntries(const std::vector<platform::ZipEntry>& entries,
                                               const ArchiveLimits& limits) {
    // The count is checked before any name, so a huge listing is refused without a walk over it.
    if (entries.size() > limits.entries) return "it holds more than " + std::to_string(limits.entries) + " entries";
    uint64_t total = 0;
    for (const platform::ZipEntry& entry : entries) {
        const std::string quoted = "'" + OneLine(entry.name) + "'";
        // A bad name is reported before the entry's kind or size.
        if (const NameFault fault = FileNameFaultOf(entry.name); fault != NameFault::kNone)
            return NamedRefusal(NamedThing::kFile, QString::fromStdString(OneLine(entry.name)), fault).toStdString();
        if (entry.isLink) return "the entry " + quoted + " is a link";
        if (entry.isDirectory || entry.isOther) return "the entry " + quoted + " is not a file";
        if (entry.size > limits.entryBytes) return EntryTooLarge(entry.name);
        total += entry.size;
        if (total > limits.totalBytes) return kFilesTooLarge;
    }
    return std::nullopt;
}

int FindDescriptionEntry(const std::vector<platform::ZipEntry>& entries) {
    // The post-decrement test makes an empty list skip the loop and return -1.
    for (size_t i = entries.size(); i-- > 0;) {
        if (entries[i].name.ends_with(kDescriptionSuffix)) return static_cast<int>(i);
    }
    return -1;
}

std::optional<std::vector<int>> ParseRequiredTypes(std::string_view text) {
    std::vector<int> types;
    while (!text.empty()) {
        const size_t end = text.find(';');
        const std::string_view part = text.substr(0, end);
        int value = 0;
        const char* first = part.data();
        const char* last = part.data() + part.size();
        const auto [ptr, ec] = std::from_chars(first, last, value);
        // "3;12" gives {3,12}. "3;;4", "3;x" and " 3" give nothing, while a trailing ";" and empty
        // text are accepted.
        if (part.empty() || ec != std::errc() || ptr != last) return std::nullopt;
        types.push_back(value);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return types;
}

std::string OneLine(std::string_view text) {
    std::string line(text);
    for (char& c : line) {
        if (c == '\r' || c == '\n') c = ' ';
    }
    return line;
}

std::string CopyName(const std::string& base, int retry) {
    if (retry == 0) return base;
    if (retry == 1) return base + " - Copy";
    return base + " - Copy (" + std::to_string(retry) + ")";
}

}  // namespace pcbfile
