// Untrusted input of the local scans and the PCB import: a byte stream from
// a port that may carry anything, and the entry list and description texts
// of an archive someone handed over. The probe parser must stop within its
// byte budget and never show more than its payload; an accepted entry list
// must hold only plain, bounded files.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/PcbFolder.h"
#include "controllers/discovery/ProbeFrame.h"
#include "pcbs/archive/PcbArchiveRules.h"

namespace {

void CheckProbe(const uint8_t* data, size_t size) {
    TProbeFrame frame;
    frame.Reset();
    size_t fed = 0;
    while (fed < size && !frame.Feed(data[fed])) ++fed;
    if (fed > TProbeFrame::kMaxBytes) std::abort();
    if (frame.Location().size() > 31) std::abort();
    (void)frame.SerialNumber();
    (void)frame.TypeCode();
    // A reset frame shows nothing of the bytes before.
    frame.Reset();
    if (frame.IsIdentification() || frame.TypeCode() != 0 || !frame.Location().empty()) std::abort();
}

// Entries from the stream: a flags byte, a size byte (scaled so that the
// caps are reached) and a name up to the next 0 byte.
std::vector<platform::ZipEntry> Entries(std::string_view text) {
    std::vector<platform::ZipEntry> entries;
    while (text.size() >= 2) {
        platform::ZipEntry entry;
        const auto flags = static_cast<uint8_t>(text[0]);
        entry.size = static_cast<uint64_t>(static_cast<uint8_t>(text[1])) << (flags & 0x20 ? 22 : 0);
        entry.isDirectory = flags & 1;
        entry.isLink = flags & 2;
        entry.isOther = flags & 4;
        text.remove_prefix(2);
        const size_t end = text.find('\0');
        entry.name = std::string(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        entries.push_back(std::move(entry));
    }
    return entries;
}

void CheckEntries(std::string_view text) {
    const std::vector<platform::ZipEntry> entries = Entries(text);
    if (!pcbfile::CheckArchiveEntries(entries)) {
        uint64_t total = 0;
        for (const platform::ZipEntry& entry : entries) {
            const std::string& name = entry.name;
            if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\:") != std::string::npos)
                std::abort();
            if (entry.isDirectory || entry.isLink || entry.isOther || entry.size > pcbfile::kMaxEntryBytes)
                std::abort();
            total += entry.size;
        }
        if (entries.size() > pcbfile::kMaxEntries || total > pcbfile::kMaxArchiveBytes) std::abort();
    }
    const int description = pcbfile::FindDescriptionEntry(entries);
    if (description >= static_cast<int>(entries.size())) std::abort();
}

void CheckTexts(std::string_view text) {
    if (IsValidName(text) && text.find_first_of("/\\\r\n") != std::string_view::npos) std::abort();
    if (pcbfile::OneLine(text).find_first_of("\r\n") != std::string::npos) std::abort();
    if (const auto types = pcbfile::ParseRequiredTypes(text)) {
        if (types->empty() && !text.empty()) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CheckProbe(data, size);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CheckEntries(text);
    CheckTexts(text);
    return 0;
}
