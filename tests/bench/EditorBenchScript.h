// The script both editor benches work on: 100,000 lines in blocks of ten,
// a FOR with an IF/ELSE, a WAITWHILE and a comment, CR LF line ends.
#pragma once

#include <chrono>
#include <string>

inline constexpr int kBenchLines = 100000;

inline std::string BenchScriptBytes() {
    static const char* const kBlock[] = {
        "FOR I = 1 TO 3",    "  IF X > 1", "SET_SUPPLY 1, 5.0",    "ELSE",   "SET_SUPPLY 1, 3.3", "ENDIF",
        "WAITWHILE V < 4.9", "// settle",  "TEST_DIGITAL 1, 0x55", "ENDFOR",
    };
    std::string bytes;
    for (int line = 0; line < kBenchLines; ++line) {
        bytes += kBlock[line % 10];
        bytes += "\r\n";
    }
    return bytes;
}

template <class Work>
double Milliseconds(Work work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}
