/*
 * Tests the firmware proposal helpers with fixed inputs. They cover choosing the newest hex file
 * for a head's model, revision and running version, and checking that a file's comments name that
 * model and revision. They also cover judging whether the connected board is the selected head,
 * and whether an image fits a half-memory processor.
 */
#include <gtest/gtest.h>

#include "FirmwareProposal.h"

namespace {

using firmware::TargetIdentity;

// Gives JudgeTarget the model names for its messages: the cases below expect type 9 to read QTX22
// and type 8 QTX21.
std::string Model(int32_t type) {
    switch (type) {
    case 1: return "QTX80B";
    case 5: return "QTX80E";
    case 7: return "QTX80U";
    case 8: return "QTX21";
    case 9: return "QTX22";
    default: return "<unknown>";
    }
}

TEST(FirmwareProposal, TheNewestFileOfTheHeadsRevisionIsProposed) {
    const std::vector<std::string> folder = {
        "QTX21-03 V1.3.hex", "QTX21-03 V1.5.hex", "QTX21-04 V2.0.hex",
        "QTX22-03 V9.9.hex", "qtx21-03 V1.7.hex", "QTX21-03 V1.6.hex.bak",
    };
    // Running V1.4 on revision 03, only V1.5 is proposed. The lowercase name, the ".hex.bak" file,
    // revision 04 and QTX22 are all passed over.
    EXPECT_EQ(firmware::FindNewestFirmware(folder, "QTX21", 0x03, 0x0104), "QTX21-03 V1.5.hex");
    // Running 0x0105 equals the newest file's V1.5, so nothing newer remains and the result is
    // empty.
    EXPECT_EQ(firmware::FindNewestFirmware(folder, "QTX21", 0x03, 0x0105), "") << "the running version is no update";
    EXPECT_EQ(firmware::FindNewestFirmware(folder, "QTX21", 0x05, 0x0100), "");

    // Versions compare as text: 1.10 sorts before 1.9.
    const std::vector<std::string> versions = {"QTX21-03 V1.10.hex", "QTX21-03 V1.9.hex"};
    EXPECT_EQ(firmware::FindNewestFirmware(versions, "QTX21", 0x03, 0x0108), "QTX21-03 V1.9.hex");
    // An enciphered file's extension starts with ".hex".
    EXPECT_EQ(firmware::FindNewestFirmware(std::vector<std::string>{"QTX21-0A V1.2.hexx"}, "QTX21", 0x0A, 0x0101),
              "QTX21-0A V1.2.hexx");
    // The revision is written as two uppercase hex digits and the version in decimal: 0x020C gives
    // "V2.12".
    EXPECT_EQ(firmware::FirmwareFileName("QTX23", 0x0A, 0x020C), "QTX23-0A V2.12.hex");
}

TEST(FirmwareProposal, CommentsMustNameTheModelAndRevision) {
    struct Case {
        const char* comments;
        bool match;
    };
    const Case cases[] = {
        {"MODEL=QTX21\r\nHW_REV=0x03\r\n", true},
        {"MODEL=\"QTX21\"\r\nHW_REV=0x03", true},  // quoted; the last value ends with the text
        {"built 2026\r\nHW_REV=0x03\r\nMODEL=QTX21", true},
        {"MODEL=QTX21\r\nHW_REV=0x3\r\n", false},
        {"MODEL=QTX21\r\nHW_REV=0x0a\r\n", false},
        {"MODEL=QTX22\r\nHW_REV=0x03\r\n", false},
        {"MODEL=QTX21\r\n", false},  // a missing revision is a mismatch
        {"HW_REV=0x03\r\n", false},
        {"", false},
    };
    // Every case is judged against QTX21 and revision 0x03, so "0x3" fails on its form. A comment
    // naming only one of the two keys fails.
    for (const Case& c : cases) EXPECT_EQ(firmware::CommentsMatch(c.comments, "QTX21", 0x03), c.match) << c.comments;
    EXPECT_TRUE(firmware::CommentsMatch("MODEL=QTX23\r\nHW_REV=0x0A\r\n", "QTX23", 0x0A));
}

TEST(FirmwareProposal, TheTargetMustBeTheSelectedHead) {
    struct Case {
        TargetIdentity target;
        int32_t headType;
        int32_t headRevision;
        std::string message;
    };
    // A CPU id is accepted per head type: 0x9D for type 1, 0xA1 for type 7, 0x77B for type 5. The
    // type and revision are compared before the CPU id.
    const Case cases[] = {
        {{0x1234, true, 8, 3}, 8, 3, ""},
        {{0x1234, false, 0, 0}, 8, 3, ""},  // no board information: not checked
        {{0x1234, true, 9, 3}, 8, 3, "A different type of QTX is connected (QTX22 instead of QTX21)"},
        {{0x1234, true, 8, 4}, 8, 3, "The hardware revision of the board is not as specified (03 instead of 04)"},
        {{0x9D, true, 1, 0}, 1, 0, ""},
        {{0xA1, true, 7, 0}, 7, 0, ""},
        {{0x9D, true, 7, 0}, 7, 0, "Invalid CPU Id for QTX board processor (0x9D). Cannot upgrade"},
        {{0x77B, true, 5, 0}, 5, 0, ""},
        {{0xA1, true, 5, 0}, 5, 0, "Invalid CPU Id for QTX board processor (0xA1). Cannot upgrade"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(firmware::JudgeTarget(c.target, c.headType, c.headRevision, Model), c.message) << c.message;
}

TEST(FirmwareProposal, AHalfMemoryProcessorTakesOnlyWhatFits) {
    firmware::FirmwareImage image;
    image.programSize = 0x20000;
    image.highestProgramAddress = 0x10000;
    // With CPU id 0x9D, the highest program address 0x10000 fits but 0x10002 does not; 0xA1 takes
    // the same image.
    EXPECT_TRUE(firmware::FitsHalfMemory({0x9D}, image));
    image.highestProgramAddress = 0x10002;
    EXPECT_FALSE(firmware::FitsHalfMemory({0x9D}, image));
    EXPECT_TRUE(firmware::FitsHalfMemory({0xA1}, image));
    EXPECT_EQ(firmware::HeadProcessor(8), "PIC24HJ128GP504");
    EXPECT_EQ(firmware::HeadProcessor(10), "PIC24HJ128GP202");
    EXPECT_EQ(firmware::HeadProcessor(1), "");
}

}  // namespace
