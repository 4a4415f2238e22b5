// A full local scan on this machine as it is: FTDI converters through the
// library, COM1 to COM100 through the port settings. Without boards every
// port is absent or silent; the figure is the scan's fixed cost.
#include <chrono>
#include <cstdio>

#include "controllers/discovery/BoardTable.h"
#include "controllers/discovery/LocalScan.h"

int main() {
    TBoardTable table;
    TLocalScan scan(table, [](const std::u16string&) { return false; });
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    scan.ScanLocalBoards();
    const auto full = Clock::now();
    scan.ScanLocalBoardsDirect();
    const auto direct = Clock::now();
    const auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
    std::printf("full scan %.1f ms, direct scan %.1f ms, %zu boards\n", ms(full - start), ms(direct - full),
                table.Size());
    return 0;
}
