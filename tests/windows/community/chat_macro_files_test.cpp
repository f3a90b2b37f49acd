// The emoticon slot file and the chat macro file.
#include "windows/community/chat_macro_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/golden_image.h"

namespace {

TEST(EmoticonSlotFileTest, RecordsRoundTripAndBadRecordsLeaveTheirSlot) {
    EmoticonSlots slots;
    // Cell 13 of group 1 on slot 4: motion 13 / 5, direction index 13 mod 5.
    slots[4] = {1, 2, 3};
    // Slot 4 is the only one filled, so its record must start at 4 x 12 = 48: a record is three
    // 32-bit fields, low byte first, and ten of them make the 120 bytes.
    const std::vector<uint8_t> bytes = BuildEmoticonSlots(slots);
    ASSERT_EQ(bytes.size(), 120u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 48, bytes.begin() + 60),
              (std::vector<uint8_t>{1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}));
    EmoticonSlots back;
    ParseEmoticonSlots(bytes.data(), bytes.size(), &back);
    EXPECT_EQ(back, slots);

    struct Case {
        const char* what;
        uint32_t group, motion, direction;
        // What slot 2 holds after the parse, having held {0, 1, 1} before it: an unset field
        // leaves the old value, while a group or direction out of range resets the slot to its
        // default.
        EmoticonSlot after;
    };
    const Case cases[] = {
        {"an unset field", 1, 0xFFFFFFFF, 0, {0, 1, 1}},
        {"a group outside 0-4", 5, 0, 0, {}},
        {"a direction outside 0-4", 0, 0, 7, {}},
    };
    for (const Case& c : cases) {
        EmoticonSlots file;
        file[2] = {c.group, c.motion, c.direction};
        EmoticonSlots kept;
        // A value that differs from both the record and a default slot, so that keeping, clearing
        // and overwriting can be told apart.
        kept[2] = {0, 1, 1};
        const std::vector<uint8_t> record = BuildEmoticonSlots(file);
        ParseEmoticonSlots(record.data(), record.size(), &kept);
        EXPECT_EQ(kept[2], c.after) << c.what;
    }
    EmoticonSlots shortRead;
    // Record 4 covers bytes 48 to 59 and needs a size of 60; one byte less and the slot must not
    // be filled from the part that is there.
    ParseEmoticonSlots(bytes.data(), 59, &shortRead);  // record 4 is cut
    EXPECT_TRUE(shortRead[4].Empty());
}

TEST(ChatMacroFileTest, MacrosRoundTripVerbatimAndLongOrShortRecordsAreHandled) {
    ChatMacros macros;
    macros[0] = "%d and %s stay";
    EXPECT_EQ(BuildChatMacros(ChatMacros{}).size(), 40u);  // ten empty macros
    const std::vector<uint8_t> bytes = BuildChatMacros(macros);
    ChatMacros back;
    ASSERT_TRUE(ParseChatMacros(bytes.data(), bytes.size(), &back));
    EXPECT_EQ(back, macros);

    // The length prefix is low byte first: 0x00000100 is 256. The parser keeps 254 characters but
    // must step over all 256, or the nine empty records after it would be read from the middle of
    // the text.
    std::vector<uint8_t> longOne = {0, 1, 0, 0};  // 256 bytes
    longOne.insert(longOne.end(), 256, 'a');
    for (int i = 1; i < CHAT_MACROS; ++i) longOne.insert(longOne.end(), {0, 0, 0, 0});
    ASSERT_TRUE(ParseChatMacros(longOne.data(), longOne.size(), &back));
    EXPECT_EQ(back[0], std::string(254, 'a'));

    ChatMacros kept;
    kept[3] = "kept";
    // The cut falls in the length prefix of the last macro. Slot 3 is empty in these bytes, so a
    // parser that stored macros before finding the cut would wipe "kept".
    EXPECT_FALSE(ParseChatMacros(bytes.data(), bytes.size() - 1, &kept));
    // A length of 0xFFFFFFFF with one byte behind it: added to the offset 4 in 32 bits it would
    // wrap to 3 and seem to fit.
    const std::vector<uint8_t> past = {0xFF, 0xFF, 0xFF, 0xFF, 'a'};
    EXPECT_FALSE(ParseChatMacros(past.data(), past.size(), &kept));
    EXPECT_EQ(kept[3], "kept");
}

TEST(ChatMacroFileTest, OnlyAPlainCharacterNameNamesAFile) {
    EXPECT_EQ(CharacterFileName("Tester", "CMD"), "Tester.CMD");
    // A character named with a double-byte character whose trail byte is 0x5C.
    EXPECT_EQ(CharacterFileName("\x95\x5C", "EMD"), "\x95\x5C.EMD");
    // The 0x5C refused here as a backslash is the byte accepted above as a trail byte, so the
    // check has to walk whole characters, not bytes.
    for (const char* name : {"", ".", "..", "a/b", "a\\b", "a\x01"})
        EXPECT_EQ(CharacterFileName(name, "EMD"), "") << name;
    EXPECT_EQ(CharacterFileName(nullptr, "EMD"), "");
}

// The fuzz seeds of the two files are what the writers write.
TEST(ChatMacroFileTest, TheFuzzSeedsAreTheWritersFiles) {
    EmoticonSlots slots;
    slots[0] = {0, 0, 1};
    slots[4] = {1, 2, 3};
    std::vector<uint8_t> emoticons = BuildEmoticonSlots(slots);
    // The seed holds one letter ahead of the file, 'E' here and 'C' for the macros, so the
    // writer's bytes start at offset 1.
    emoticons.insert(emoticons.begin(), 'E');
    ChatMacros macros;
    macros[0] = "Hello, %s!";
    macros[9] = "See you";
    std::vector<uint8_t> lines = BuildChatMacros(macros);
    lines.insert(lines.begin(), 'C');
    EXPECT_TRUE(qmtest::MatchesFuzzSeed("community_files", "emoticon_slots", emoticons));
    EXPECT_TRUE(qmtest::MatchesFuzzSeed("community_files", "chat_macros", lines));
}

}  // namespace
