/*
 * Implements the board table as one map from address to record. Every method holds lock_ for its
 * whole body, so the receiver thread's Announce cannot interleave with the GUI thread's Tick,
 * reads and local edits. Announced boards expire by age; a record entered through Put keeps
 * whatever age it carries.
 */
#include "controllers/discovery/BoardTable.h"

#include "shared/TesterConfigEntry.h"

bool TBoardTable::Announce(const std::u16string& address, const Announcement& announcement) {
    std::lock_guard lock(lock_);
    auto found = boards_.find(address);
    if (found == boards_.end()) {
        // The cap applies only to new addresses: a known sender is still refreshed when the table
        // is full, and Put can grow the table past kMaxBoards.
        if (boards_.size() >= kMaxBoards) return false;
        found = boards_.emplace(address, DiscoveredBoard{}).first;
    }
    DiscoveredBoard& board = found->second;
    board.age = 0;
    board.name = announcement.name;
    board.typeCode = announcement.typeCode;
    board.address = address;
    board.connectionKind = ConnectionNetwork;
    board.location = announcement.location;
    board.serverName = announcement.serverName;
    board.occupied = announcement.occupied;
    board.occupiedBy = announcement.occupiedBy;
    return true;
}

void TBoardTable::Tick() {
    std::lock_guard lock(lock_);
    for (auto it = boards_.begin(); it != boards_.end();) {
        DiscoveredBoard& board = it->second;
        // Example: a board announced once starts at age 0. Ticks 1 to 30 raise it to 30 and keep
        // it; the 31st raises it to 31, which passes kMaxAge, so the board is erased.
        // kNeverExpires records are skipped before any increment.
        if (board.age != kNeverExpires && ++board.age > kMaxAge)
            it = boards_.erase(it);
        else
            ++it;
    }
}

void TBoardTable::Put(const DiscoveredBoard& board) {
    std::lock_guard lock(lock_);
    boards_[board.address] = board;
}

void TBoardTable::Remove(const std::u16string& address) {
    std::lock_guard lock(lock_);
    boards_.erase(address);
}

// Copies are returned so that callers can use them after the lock is released.
std::vector<DiscoveredBoard> TBoardTable::Boards() const {
    std::lock_guard lock(lock_);
    std::vector<DiscoveredBoard> copies;
    copies.reserve(boards_.size());
    for (const auto& [address, board] : boards_) copies.push_back(board);
    return copies;
}

std::optional<DiscoveredBoard> TBoardTable::Find(const std::u16string& address) const {
    std::lock_guard lock(lock_);
    const auto found = boards_.find(address);
    if (found == boards_.end()) return std::nullopt;
    return found->second;
}

std::u16string TBoardTable::AddressOfName(const std::u16string& name) const {
    std::lock_guard lock(lock_);
    for (const auto& [address, board] : boards_)
        if (board.name == name) return address;
    return {};
}

size_t TBoardTable::Size() const {
    std::lock_guard lock(lock_);
    return boards_.size();
}
