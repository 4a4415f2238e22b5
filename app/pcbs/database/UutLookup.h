// Finding a PCB by name, and adding the test suite every PCB has. The
// self-test names stand for pseudo PCBs that have no uut row: "Test Head
// T1".."T3" and "Jigbox Type 1".."3" give -101..-103 without asking the
// database.
#pragma once

#include <string>

struct sqlite3;

inline constexpr int kSelfTestUutIds[] = {-101, -102, -103};

// The pseudo id of a self-test name, or 0 for any other name.
int SelfTestUutId(const std::string& name);

// The PCB's id: a pseudo id for a self-test name, else the id of the uut
// row of that name, or -1 when there is none.
int FindUutId(sqlite3* db, const std::string& name);

// Adds the empty test suite of the PCB; its id, or 0 when it could not be
// written.
int InsertSuite(sqlite3* db, int uutId);
