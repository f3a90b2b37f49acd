// The writers of server messages (what the local server and the tests send)
// read back by the client's own parsers and handlers: every field comes back
// as it was written.
#include <gtest/gtest.h>

#include <cstring>

#include "net/handlers/account_handlers.h"
#include "net/handlers/appearance_messages.h"
#include "net/handlers/char_handlers.h"
#include "net/handlers/char_records.h"
#include "net/handlers/combat_handlers.h"
#include "net/handlers/inline_messages.h"
#include "net/handlers/item_messages.h"
#include "net/handlers/item_records.h"
#include "net/handlers/login_phase.h"
#include "net/handlers/login_records.h"
#include "net/handlers/map_records.h"
#include "net/handlers/object_messages.h"
#include "net/handlers/terms.h"
#include "net/packet_reader.h"
#include "tests/net/message_harness.h"

namespace {

using nettest::Bytes;

// The body after the code, for a parser.
CPacketReader Body(const Bytes& message) {
    // Needs a message of at least the code byte, since size() - 1 would wrap on an empty one. The
    // reader is given a pointer into the message, so the tests keep each message in a local while
    // they parse.
    return CPacketReader(message.data() + 1, message.size() - 1);
}

TEST(MessageWritersTest, LogInMessagesReadBack) {
    CCipherSetup setup;
    setup.m_maskFunction = 17;
    setup.m_key = "K3y";
    Bytes key = WriteKeySetup(setup);
    ASSERT_EQ(key[1], 0);
    // Two bytes are skipped here instead of the one Body skips: the key set-up is message 0 with a
    // second 0 behind it, and ParseKeySetup starts at the mask function.
    CPacketReader keyBody(key.data() + 2, key.size() - 2);
    std::optional<CCipherSetup> readKey = ParseKeySetup(keyBody);
    ASSERT_TRUE(readKey);
    EXPECT_EQ(readKey->m_maskFunction, 17u);
    EXPECT_EQ(readKey->m_key, "K3y");
    EXPECT_TRUE(keyBody.AtEnd());

    // The address bytes 7F 01 00 7F reversed would be 0x7F00017F, so a swapped order on one side
    // shows. Port 40001 is above 32767 and would turn negative if read as a signed word.
    Bytes change = WriteServerChange(0x7F01007F, 40001, setup, "to the world");
    CPacketReader changeBody = Body(change);
    std::optional<CServerChange> readChange = ParseServerChange(changeBody);
    ASSERT_TRUE(readChange);
    EXPECT_EQ(readChange->m_addressNet, 0x7F01007Fu);
    EXPECT_EQ(readChange->m_port, 40001);
    // The mask function and key travel inside the ticket, so this flag goes with the two cipher
    // values checked next.
    EXPECT_TRUE(readChange->m_ticketReadable);
    EXPECT_EQ(readChange->m_cipher.m_key, "K3y");
    EXPECT_EQ(readChange->m_cipher.m_maskFunction, 17u);
    // The closing text is not compared itself; reaching the end shows that the parser consumed it
    // as well.
    EXPECT_TRUE(changeBody.AtEnd());

    // Compared byte for byte instead of parsed: code 2, reply 5, then the text with its length 2
    // in front and no terminating 0.
    EXPECT_EQ(WriteLoginReply(5, "no"), (Bytes{2, 5, 2, 'n', 'o'}));
}

TEST(MessageWritersTest, ListsReadBack) {
    // The two entries set different fields, so values that slipped from one entry into the other
    // would be seen.
    std::vector<CServerListEntry> worlds(2);
    worlds[0].worldId = 1;
    worlds[0].address = 0x7F01007F;
    worlds[0].port = 40000;
    std::strcpy(worlds[0].name, "Quill");
    worlds[1].worldId = 9;
    worlds[1].state = 2;
    std::strcpy(worlds[1].name, "Marrow Deep");
    Bytes list = WriteServerList(worlds);
    CPacketReader listBody = Body(list);
    std::optional<std::vector<CServerListEntry>> readWorlds = ParseServerList(listBody);
    ASSERT_TRUE(readWorlds);
    ASSERT_EQ(readWorlds->size(), 2u);
    EXPECT_EQ((*readWorlds)[0].address, 0x7F01007Fu);
    EXPECT_EQ((*readWorlds)[0].port, 40000);
    EXPECT_STREQ((*readWorlds)[1].name, "Marrow Deep");
    EXPECT_EQ((*readWorlds)[1].worldId, 9);
    EXPECT_EQ((*readWorlds)[1].state, 2);

    std::vector<CCharListEntry> chars(2);
    std::strcpy(chars[0].m_name, "Ardent");
    chars[0].m_value = 2000001;
    chars[0].m_kind = 1;
    // All optional values start at -1 and only number 3 is given one. Its mask bit, 1 << 3 = 8,
    // marks it as present, and both the mask and the 77 must come back.
    std::fill(std::begin(chars[0].m_optional), std::end(chars[0].m_optional), -1);
    chars[0].m_optional[3] = 77;
    chars[0].m_mask = 1u << 3;
    std::strcpy(chars[1].m_name, "Bo");
    chars[1].m_group[4] = 6;
    // Four different bytes with the top bit set reveal a wrong byte order as well as a truncated
    // value.
    chars[1].m_value3 = 0xA1B2C3D4;
    Bytes charList = WriteCharList("demo", chars);
    CPacketReader charBody = Body(charList);
    std::unique_ptr<CCharListMsg> readChars = ParseCharList(charBody);
    ASSERT_TRUE(readChars);
    // The entries vary in length with their optional values, so ending exactly at the last byte
    // confirms that both were measured correctly.
    EXPECT_TRUE(charBody.AtEnd());
    EXPECT_STREQ(readChars->Account(), "demo");
    ASSERT_EQ(readChars->Count(), 2u);
    EXPECT_STREQ(readChars->Entry(0).m_name, "Ardent");
    EXPECT_EQ(readChars->Entry(0).m_value, 2000001u);
    EXPECT_EQ(readChars->Entry(0).m_mask, 1u << 3);
    EXPECT_EQ(readChars->Entry(0).m_optional[3], 77);
    EXPECT_EQ(readChars->Entry(1).m_group[4], 6);
    EXPECT_EQ(readChars->Entry(1).m_value3, 0xA1B2C3D4u);
}

TEST(MessageWritersTest, TermsReadBack) {
    // 20 characters of readable text and 3000 equal ones, 3020 in all, give the compression
    // something to shrink.
    const std::string text = "Be kind.\nPlay fair.\n" + std::string(3000, 'x');
    Bytes sum = WriteTermsChecksum(TermsChecksum(text));
    CPacketReader sumBody = Body(sum);
    std::optional<CTermsMessage> readSum = ParseTermsMessage(sumBody);
    ASSERT_TRUE(readSum);
    // One parser reads both kinds of terms message; form 0 is the one that carries only the
    // checksum.
    EXPECT_EQ(readSum->m_form, 0);
    EXPECT_EQ(readSum->m_checksum, TermsChecksum(text));

    Bytes full = WriteTermsText(text);
    CPacketReader fullBody = Body(full);
    std::optional<CTermsMessage> readFull = ParseTermsMessage(fullBody);
    ASSERT_TRUE(readFull);
    std::string inflated;
    // The parser leaves the text compressed, so inflating is a separate step that can fail on its
    // own.
    ASSERT_TRUE(InflateTermsText(readFull->m_compressed.data(), readFull->m_compressed.size(), &inflated));
    EXPECT_EQ(inflated, text);
    // One character over the limit makes the writer return an empty message instead of a shortened
    // text.
    EXPECT_TRUE(WriteTermsText(std::string(MAX_TERMS_TEXT + 1, 'x')).empty()) << "more than the client takes";
}

// A character with nearly every optional part filled in, used as it is for the own character and
// cut down for another one.
CCharCreateFields Character() {
    CCharCreateFields f;
    f.m_charId = 1001;
    f.m_resourceId = 2000002;
    f.m_tileX = 300;
    f.m_tileY = 7;
    f.m_direction = 6;
    std::strcpy(f.m_name, "Tester");
    std::strcpy(f.m_secondName, "Second");
    f.m_equipment[0] = 5;
    f.m_equipment[12] = 0x01020304;
    f.m_smallFields[6] = 9;
    // Statuses count from 1 in words of 32 bits: 49 - 1 = 48 is word 1, bit 16.
    f.m_status[1] = 1u << 16;  // status 49 brings the extra byte
    f.m_extraValue = 44;
    f.m_titleFlag = 1;
    std::strcpy(f.m_title, "Hero");
    f.m_titleValue = 3;
    // Negative on purpose, to show that the sign survives the way there and back.
    f.m_signedValue = -2;
    return f;
}

// Texts are compared up to their terminating 0, arrays over their full size. The title flag, the
// ring and the entries are not compared here, so a test that sets them has to check them itself.
void ExpectSameLook(const CCharCreateFields& a, const CCharCreateFields& b) {
    EXPECT_EQ(a.m_charId, b.m_charId);
    EXPECT_EQ(a.m_resourceId, b.m_resourceId);
    EXPECT_EQ(a.m_tileX, b.m_tileX);
    EXPECT_EQ(a.m_tileY, b.m_tileY);
    EXPECT_EQ(a.m_direction, b.m_direction);
    EXPECT_STREQ(a.m_name, b.m_name);
    EXPECT_STREQ(a.m_secondName, b.m_secondName);
    EXPECT_EQ(0, std::memcmp(a.m_equipment, b.m_equipment, sizeof a.m_equipment));
    EXPECT_EQ(0, std::memcmp(a.m_smallFields, b.m_smallFields, sizeof a.m_smallFields));
    EXPECT_EQ(0, std::memcmp(a.m_status, b.m_status, sizeof a.m_status));
    EXPECT_STREQ(a.m_title, b.m_title);
    EXPECT_EQ(a.m_titleValue, b.m_titleValue);
    EXPECT_EQ(a.m_signedValue, b.m_signedValue);
    EXPECT_EQ(a.m_extraValue, b.m_extraValue);
}

TEST(MessageWritersTest, CharactersReadBack) {
    const CCharCreateFields own = Character();
    Bytes ownMessage = WriteOwnChar(own);
    CPacketReader ownBody = Body(ownMessage);
    std::optional<CCharCreateFields> readOwn = ParseOwnChar(ownBody);
    ASSERT_TRUE(readOwn);
    EXPECT_TRUE(ownBody.AtEnd());
    ExpectSameLook(*readOwn, own);

    CCharCreateFields other = Character();
    // The title's text and value are cleared together with its flag, and the extra value together
    // with status 49. A value left behind without the flag or status that brings it could not be
    // expected to come back.
    other.m_titleFlag = 0;
    other.m_title[0] = 0;
    other.m_titleValue = 0;
    other.m_status[1] = 0;
    other.m_extraValue = 0;
    other.m_ringFlag = 1;
    other.m_ringChoice = 4;
    // A count of 1 makes only index 0 of the entry arrays meaningful.
    other.m_entryCount = 1;
    other.m_entryKinds[0] = 2;
    std::strcpy(other.m_entryTexts[0], "club");
    other.m_entryNumbers[0] = 99;
    std::strcpy(other.m_entrySecondTexts[0], "title");
    Bytes otherMessage = WriteCharAppears(other);
    CPacketReader otherBody = Body(otherMessage);
    std::optional<CCharCreateFields> readOther = ParseCharAppears(otherBody);
    ASSERT_TRUE(readOther);
    EXPECT_TRUE(otherBody.AtEnd());
    ExpectSameLook(*readOther, other);
    EXPECT_EQ(readOther->m_ringChoice, 4);
    ASSERT_EQ(readOther->m_entryCount, 1);
    EXPECT_STREQ(readOther->m_entryTexts[0], "club");
    EXPECT_EQ(readOther->m_entryNumbers[0], 99u);
    EXPECT_STREQ(readOther->m_entrySecondTexts[0], "title");

    // The arguments are the stage, the attribute byte and the event byte, in that order.
    Bytes map = WriteMapChange(12, 1, 2);
    CPacketReader mapBody = Body(map);
    std::optional<CMapChangeMsg> readMap = ParseMapChange(mapBody);
    ASSERT_TRUE(readMap);
    EXPECT_EQ(readMap->m_stage, 12);
    EXPECT_EQ(readMap->m_attrByte, 1);
    EXPECT_EQ(readMap->m_eventByte, 2);
}

TEST(MessageWritersTest, ACharacterActionReadsBack) {
    const Bytes message = WriteCharAction(2000017, 6);
    CPacketReader body = Body(message);
    std::unique_ptr<CCharActionMsg> action = ParseCharAction(body);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->m_charId, 2000017u);
    EXPECT_EQ(action->m_action, 6);
    EXPECT_TRUE(body.AtEnd());
}

TEST(MessageWritersTest, ASkillActionReadsBack) {
    // The arguments come back as skill, level, actor, x, y, a, b, target and time. Two are not
    // returned as given: level 2 is read as 1, and time 150 is read as 1500, ten times the number
    // written.
    const Bytes message = WriteSkillAction(3000049, 2, 500000, 15, 10, 3, 1, 1000, 150);
    ASSERT_EQ(message[0], SERVER_SKILL_ACTION);
    CPacketReader body = Body(message);
    // The code is passed beside the body because the parser needs it to tell which combat message
    // it is reading.
    std::optional<CCombatMessage> read = ParseCombatMessage(message[0], body);
    ASSERT_TRUE(read);
    EXPECT_TRUE(body.AtEnd());
    EXPECT_EQ(read->m_delivery, CCombatMessage::HAND);
    // The record is held by its base type; the cast gives null if the parser built another kind,
    // hence the check before any field is read.
    const auto* action = dynamic_cast<const CSkillActionMsg*>(read->m_record.get());
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->m_skillId, 3000049u);
    EXPECT_EQ(action->m_level, 1u);  // kept as the level minus 1
    EXPECT_EQ(action->m_actorId, 500000u);
    EXPECT_EQ(action->m_x, 15u);
    EXPECT_EQ(action->m_y, 10u);
    EXPECT_EQ(action->m_a, 3u);
    EXPECT_EQ(action->m_b, 1u);
    EXPECT_EQ(action->m_targetId, 1000u);
    EXPECT_EQ(action->m_time, 1500u);
}

// The messages whose handlers read them inline, through the handlers.
class MessageWritersHandlerTest : public nettest::MessageHarness {
protected:
    // Splits a written message into code and body, which Dispatch joins again. The message must
    // hold at least the code.
    void Send(const Bytes& message) { Dispatch(message[0], Bytes(message.begin() + 1, message.end())); }
};

TEST_F(MessageWritersHandlerTest, InlineMessagesReachTheirReceivers) {
    Fresh(true);
    Send(WritePlayerPosition(300, 7));
    // Asserted, not just expected, because the next line reads the first record.
    ASSERT_EQ(m_world.m_records.size(), 1u);
    const auto* position = dynamic_cast<const CPlayerPositionMsg*>(m_world.m_records[0].get());
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(position->m_tileX, 300u);
    EXPECT_EQ(position->m_tileY, 7u);

    // This and the next message are answered by the client, so the result is looked for in the
    // queue of requests and not in the world.
    Send(WriteTimeEcho(0x01020304));
    Send(WriteRequest118());
    const std::vector<Bytes> queued = Queued();
    ASSERT_EQ(queued.size(), 2u);
    ASSERT_EQ(queued[0].size(), 9u);
    // The answer has 9 bytes: code 117, the four bytes sent (0x01020304 as 1, 2, 3, 4) and four
    // more that are not compared.
    EXPECT_EQ(Bytes(queued[0].begin(), queued[0].begin() + 5), (Bytes{117, 1, 2, 3, 4}));
    EXPECT_EQ(queued[1], (Bytes{118}));
}

TEST_F(MessageWritersHandlerTest, WalkersReadBackForEitherClientVersion) {
    // The last version before the limit and the limit itself, so both layouts are run. The
    // subtraction yields an int, and the cast gives both list elements the same type.
    for (uint16_t version : {uint16_t(APPEAR_VALUES_VERSION - 1), APPEAR_VALUES_VERSION}) {
        SCOPED_TRACE(version);
        Fresh(true);
        // The client reads by this version and the writer gets the same one as an argument below;
        // the two must agree, or the fields would be read from the wrong places.
        g_config.m_clientVersion = version;
        std::vector<std::string> seen;
        m_world.m_onHand = [&](const CMsgPayload& record) {
            if (const auto* npc = dynamic_cast<const CObjectAppearMsg*>(&record))
                seen.push_back("npc " + std::to_string(npc->m_charId) + " " +
                               std::to_string(npc->m_resourceId) + " " + std::to_string(npc->m_tileX) + "," +
                               std::to_string(npc->m_tileY) + " " + npc->m_name);
            // The monster's name is not put into the text, so "Slime" and "Ward" never show up. "
            // of " follows only when a club name came along, and " wearing" only if the first
            // equipment value is not -1.
            if (const auto* monster = dynamic_cast<const CCharAppearMsg*>(&record))
                seen.push_back("monster " + std::to_string(monster->m_charId) + " " +
                               std::to_string(monster->m_resourceId) + " " +
                               std::to_string(monster->m_tileX) + "," + std::to_string(monster->m_tileY) +
                               (monster->m_text[0] ? std::string(" of ") + monster->m_text : std::string()) +
                               (monster->m_equipment[0] == -1 ? "" : " wearing"));
            // A pet has its own record: id, resource and tile are the first four values, and the
            // byte is the direction. The slash keeps the two texts apart, so a nameless pet reads
            // "2 /".
            if (const auto* pet = dynamic_cast<const CObjectInfoMsg*>(&record))
                seen.push_back("pet " + std::to_string(pet->m_values1[0]) + " " +
                               std::to_string(pet->m_values1[1]) + " " + std::to_string(pet->m_values1[2]) +
                               "," + std::to_string(pet->m_values1[3]) + " " + std::to_string(pet->m_byte) +
                               " " + pet->m_text1 + "/" + pet->m_text2);
        };
        // The last, a club's guardian, comes as kind 7 with its club's name.
        std::vector<CViewCharacter> walkers(5);
        // Each row gives kind, id, resource, tile x and y, direction, name and club name.
        walkers[0] = {CViewCharacter::KIND_NPC, 500000, 2200001, 14, 10, 2, "Keeper", ""};
        walkers[1] = {CViewCharacter::KIND_MONSTER, 500001, 2100001, 20, 21, 4, "Slime", ""};
        walkers[2] = {CViewCharacter::KIND_PET, 500002, 2105400, 16, 12, 6, "Pip", ""};
        walkers[3] = {CViewCharacter::KIND_PET, 500003, 2105400, 17, 12, 2, "", ""};
        walkers[4] = {CViewCharacter::KIND_MONSTER, 800000, 2100002, 18, 26, 0, "Ward", "Lantern"};
        Send(WriteObjectsInView(walkers, version));
        // One message yields five records, in the order of the list, and the result is the same
        // for both versions.
        EXPECT_EQ(seen,
                  (std::vector<std::string>{"npc 500000 2200001 14,10 Keeper", "monster 500001 2100001 20,21",
                                            "pet 500002 2105400 16,12 6 Pip/", "pet 500003 2105400 17,12 2 /",
                                            "monster 800000 2100002 18,26 of Lantern"}));
        // The hook refers to seen, which ends with this round of the loop.
        m_world.m_onHand = nullptr;
    }
}

TEST_F(MessageWritersHandlerTest, ItemsInTheBagAndOnTheGroundReadBack) {
    Fresh(true);
    // The name is written before the amount: 3001, 77 and 12 come back as m_v1, m_v2 and m_v3.
    Send(WriteInventoryItem(4, 3001, 77, "Herb", 12));
    ASSERT_EQ(m_world.m_records.size(), 1u);
    const auto* bag = dynamic_cast<const CInvenItemMsg*>(m_world.m_records[0].get());
    ASSERT_NE(bag, nullptr);
    EXPECT_EQ(bag->m_slot, 4);
    EXPECT_EQ(bag->m_v1, 3001u);
    EXPECT_EQ(bag->m_v2, 77u);
    EXPECT_EQ(bag->m_v3, 12u);
    EXPECT_STREQ(bag->m_name, "Herb");
    // The writer is given no expiry, and the client must see that as no date.
    EXPECT_EQ(bag->m_expiry[0], ITEM_NO_DATE);

    std::vector<std::string> seen;
    m_world.m_onHand = [&](const CMsgPayload& record) {
        if (const auto* item = dynamic_cast<const CGroundItemMsg*>(&record))
            seen.push_back(std::to_string(item->m_objectId) + " item " + std::to_string(item->m_value1) +
                           " " + item->m_name + " x" + std::to_string(item->m_value16) + " at " +
                           std::to_string(item->m_x) + "," + std::to_string(item->m_y));
    };
    // Each row gives object id, item, name, x, y and amount, so {600000, 3001, "Herb", 13, 12, 2}
    // reads "Herb x2 at 13,12".
    Send(WriteGroundItemsInView({{600000, 3001, "Herb", 13, 12, 2}, {600001, 3002, "Stone", 300, 7, 1}}));
    EXPECT_EQ(seen, (std::vector<std::string>{"600000 item 3001 Herb x2 at 13,12",
                                              "600001 item 3002 Stone x1 at 300,7"}));
    // Besides delivering the record, the handler enters the object's id in the register with the
    // flag for ground items. The entry is asserted first because the next line dereferences it.
    ASSERT_NE(m_charResources->FindIdFlag(600001), nullptr);
    EXPECT_EQ(m_charResources->FindIdFlag(600001)->m_flag, ID_FLAG_GROUND_ITEM);
    // The world outlives seen, so the hook is removed before the test ends.
    m_world.m_onHand = nullptr;
}

}  // namespace
