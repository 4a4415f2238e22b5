// The seeds a truth test runs: its fixed set (the first seed alone in a
// sanitizer build), or what the environment asks for: ORACLE_SEED=S runs
// seed S alone, ORACLE_SEEDS=N seeds 1..N, ORACLE_AWAITING=1 adds the
// seeds that wait for a mend.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace calvex::test {

inline std::vector<uint32_t> OracleSeeds(const std::vector<uint32_t>& fixed, const std::vector<uint32_t>& awaiting) {
    if (const char* one = std::getenv("ORACLE_SEED")) return {static_cast<uint32_t>(std::strtoul(one, nullptr, 10))};
    if (const char* count = std::getenv("ORACLE_SEEDS")) {
        std::vector<uint32_t> seeds;
        for (uint32_t s = 1; s <= std::strtoul(count, nullptr, 10); ++s) seeds.push_back(s);
        return seeds;
    }
#ifdef ORACLE_SANITIZED
    std::vector<uint32_t> seeds(fixed.begin(), fixed.begin() + (fixed.empty() ? 0 : 1));
#else
    std::vector<uint32_t> seeds = fixed;
#endif
    if (std::getenv("ORACLE_AWAITING")) seeds.insert(seeds.end(), awaiting.begin(), awaiting.end());
    return seeds;
}

// Whether a set of seeds runs (the fixed set in a build without
// sanitizers, or seeds 1..N), not a seed alone.
inline bool FixedSeeds() {
#ifdef ORACLE_SANITIZED
    return std::getenv("ORACLE_SEEDS") != nullptr;
#else
    return std::getenv("ORACLE_SEED") == nullptr;
#endif
}

}  // namespace calvex::test
