// The controller boards the program knows of, keyed by address (the
// sender's IPv4 address for an announced board) in character-code order.
// The discovery receiver thread writes it and the GUI thread reads and
// ages it: every pass holds the one lock for its whole length, and no pass
// waits for another thread while holding it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "controllers/discovery/Announcement.h"

struct DiscoveredBoard {
    std::u16string name;
    std::u16string address;
    int32_t connectionKind = 0;  // TesterConnectionKind
    std::u16string location;
    int32_t typeCode = 0;
    std::u16string serverName;
    int32_t age = 0;  // ticks since the last announcement; kNeverExpires for local boards
    bool occupied = false;
    std::u16string occupiedBy;
};

class TBoardTable {
public:
    static constexpr int32_t kNeverExpires = -1;
    // A board whose age passes this leaves the table.
    static constexpr int32_t kMaxAge = 30;
    // Announcements are untrusted: senders beyond this many are not entered.
    static constexpr size_t kMaxBoards = 256;

    // Enters or refreshes the board announced from `address`; false when
    // the table is full and the address is new.
    bool Announce(const std::u16string& address, const Announcement& announcement);
    // One tick of the removal timer: every expiring board ages by one, and
    // those older than kMaxAge leave.
    void Tick();

    // Enters a local board (or replaces the record of its address); local
    // boards are the scans' own and do not count against the cap.
    void Put(const DiscoveredBoard& board);
    void Remove(const std::u16string& address);

    // Copies in address order.
    std::vector<DiscoveredBoard> Boards() const;
    std::optional<DiscoveredBoard> Find(const std::u16string& address) const;
    // The address of the first board (in address order) with this name;
    // empty when there is none.
    std::u16string AddressOfName(const std::u16string& name) const;
    size_t Size() const;

private:
    mutable std::mutex lock_;
    std::map<std::u16string, DiscoveredBoard> boards_;
};
