// Every request the session builds, byte for byte, and the limits that keep a
// request from being sent at all.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/config.h"
#include "net/game_session.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "tests/net/net_fixture.h"
#include "tests/support/data_fixtures.h"
#include "tests/support/scoped_config.h"
#include "tests/support/temp_dir.h"

namespace {

using nettest::Bytes;

// ---- Expected bytes ----
Bytes operator+(Bytes a, const Bytes& b) {
    // The left side arrives by value, so a chain of + grows a copy and leaves named operands such
    // as points and tail unchanged for their next use.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// A 16-bit field, high byte first: W(300) is {1, 44}.
Bytes W(uint16_t v) {
    return {uint8_t(v >> 8), uint8_t(v)};
}
// A 32-bit field, high byte first: D(100000) is {0, 1, 134, 160}.
Bytes D(uint32_t v) {
    return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}
// A text: u8 length and the characters.
Bytes T(std::string_view text) {
    // The length has one byte, so this helper holds for texts of up to 255 bytes. An empty text
    // becomes the single byte 0.
    Bytes out = {uint8_t(text.size())};
    out.insert(out.end(), text.begin(), text.end());
    return out;
}
// A text with its terminating 0, counted in the length.
Bytes Z(std::string_view text) {
    // Z("hi all") is 7, the six characters and 0. With the zero counted in one length byte, the
    // text itself may have up to 254 bytes.
    Bytes out = {uint8_t(text.size() + 1)};
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
    return out;
}

// The four bytes differ from each other, here and in ID, so a swapped or dropped byte shows up in
// the comparison.
constexpr uint32_t NPC = 0x01020304;
constexpr uint32_t ID = 0xA1B2C3D4;

using Call = std::function<bool(CGameSession&)>;
// One row of the request table: a call on a session and the plain bytes it must queue, starting
// with the request code. The name appears in the trace when a row fails.
struct RequestCase {
    const char* name;
    Call call;
    Bytes expected;
};

// Fixed arrays the list requests take.
const uint16_t kItems[] = {0x0102, 0x0304};
// Read in parallel with kItems: a trade entry is the item word followed by its count word, so the
// two entries are 1 2 0 5 and 3 4 6 7. The buy, sell and deal lists put a 16-bit number of entries
// in front, while the player's own store uses one byte and adds a 32-bit price to each entry.
const uint16_t kCounts[] = {5, 0x0607};
// The byte-wide partner of kItems in the repair lists, where an entry is 2 + 1 bytes, and the
// first array of the mix requests, where it is 1 + 2. The account transfer gets it for both of its
// arrays, so its entries come out as 1, 1 and 2, 2.
const uint8_t kKinds[] = {1, 2};
// One price with leading zero bytes and one without, to show that the full four bytes are written
// in both cases.
const uint32_t kPrices[] = {0x00000100, 0x0A0B0C0D};
// The combo request has no count: five pairs of an id and a flag are written whatever they hold, 2
// + 5 * 5 = 27 bytes. The 0 in the middle must therefore not end the list, and the last value
// needs the full 32 bits.
const uint32_t kSkills[5] = {3000001, 3000002, 0, 7, 0xFFFFFFFF};
const uint8_t kFlags[5] = {1, 0, 2, 0, 9};
// Chosen for the conversion to 16 bits: 12.9 loses its fraction and gives 12, -4 is raised to 0,
// and 70000 is lowered to 65535.
const CFieldPoint kPoints[] = {{12.9f, 3.0f}, {-4.0f, 70000.0f}};
const char* const kNames[] = {"ann", "bo"};

// Feeds two tests: one runs the rows on a connected session and compares the bytes, the other runs
// them without a connection and expects a refusal, so a new row is covered by both. The rows share
// one session and run in order, so what a row stores there stays for later ones, and a row that
// depends on session fields has to set them in its own lambda. The account and club rows also rely
// on the ISP code and client version from the fixture's SetUp.
std::vector<RequestCase> AllRequests() {
    // One count byte, then two words for each point of kPoints after conversion: 2, then 0 12, 0
    // 3, 0 0 and 255 255.
    const Bytes points = Bytes{2} + W(12) + W(3) + W(0) + W(65535);
    // Some rows pin down a conversion between argument and wire. Directions are halved and rounded
    // down, so 15 gives 7, 13 gives 6 and 4 gives 2. The ability number 1203 goes out as the
    // decimal text "1203", and a null delete confirmation becomes an empty text. Chat kind 0 and
    // the cooking dishes count a closing zero in their length, while the other texts carry none.
    // In the club storage rows, function 7 writes the kind byte and function 10 leaves it out,
    // although the caller passes it in both cases.
    return {
        // Log-in and characters.
        {"SendNewAccount",
         [](CGameSession& s) { return s.SendNewAccount("acc", "pw", "a@b", "x", 7, "yz", 9); },
         Bytes{2} + T("acc") + T("pw") + Bytes{0} + T("a@b") + T("x") + Bytes{7} + T("yz") + Bytes{9} +
             W(0x0102)},
        {"SendLoginRequest",
         [](CGameSession& s) {
             // SendLoginRequest takes no texts; it reads the account and the key from the session,
             // so both are filled in first. Its argument 1 does not appear in the bytes: it
             // decides what happens when the account is empty, which
             // LoginRequestStatesAndEmptyFields tests.
             std::strcpy(s.m_account, "hero");
             std::strcpy(s.m_loginKey, "secret");
             return s.SendLoginRequest(1);
         },
         Bytes{3} + T("hero") + T("secret")},
        {"SendAccountCheck", [](CGameSession& s) { return s.SendAccountCheck("newbie"); },
         Bytes{4} + T("newbie")},
        {"SendLoginPhaseAnswer", [](CGameSession& s) { return s.SendLoginPhaseAnswer(); }, Bytes{15, 3}},
        {"RequestMetaTable", [](CGameSession& s) { return s.RequestMetaTable("Item.meta"); },
         Bytes{15, 2, 1} + T("Item.meta")},
        {"SendKeyAcknowledgement",
         [](CGameSession& s) {
             // The ticket goes out exactly as stored and by its length, so the byte 0xEE behind
             // the key is sent too. The bytes in front of it agree with the fields set below: mask
             // function 4, key length 3, then the key.
             const uint8_t ticket[] = {4, 3, 'k', 'e', 'y', 0xEE};
             std::memcpy(s.m_ticket, ticket, sizeof(ticket));
             s.m_ticketLength = sizeof(ticket);
             // These fields leave no trace in the expected bytes; their effect on the traffic is
             // tested in KeyAcknowledgementSwitchesToTheNextKey. The rows after this one still
             // match in plain form, because QueuedMessage gives a request without its mask.
             s.m_nextMaskFunction = 4;
             s.m_nextKeyLength = 3;
             std::strcpy(s.m_nextKey, "key");
             return s.SendKeyAcknowledgement();
         },
         Bytes{16, 4, 3, 'k', 'e', 'y', 0xEE}},
        {"SendChangePassword", [](CGameSession& s) { return s.SendChangePassword("acc", "old", "new1"); },
         Bytes{38} + T("acc") + T("old") + T("new1")},
        {"SendCharSelect", [](CGameSession& s) { return s.SendCharSelect("Mira"); }, Bytes{43} + T("Mira")},
        {"RequestCharCreate", [](CGameSession& s) { return s.RequestCharCreate(2000005, "Mira"); },
         Bytes{44} + D(2000005) + T("Mira")},
        {"RequestCharDelete", [](CGameSession& s) { return s.RequestCharDelete("Mira", "yes"); },
         Bytes{45} + T("Mira") + T("yes")},
        {"RequestCharDelete without confirmation",
         [](CGameSession& s) { return s.RequestCharDelete("Mira", nullptr); }, Bytes{45} + T("Mira") + T("")},
        {"RequestSignupPage", [](CGameSession& s) { return s.RequestSignupPage(); }, Bytes{65, 1}},
        {"SendTermsRequest", [](CGameSession& s) { return s.SendTermsRequest(); }, Bytes{75}},
        {"SendWorldEntry", [](CGameSession& s) { return s.SendWorldEntry(3); }, Bytes{87, 0, 3}},
        {"SendWorldListRequest", [](CGameSession& s) { return s.SendWorldListRequest(); }, Bytes{87, 1}},
        // Movement and play.
        {"SendPickUp", [](CGameSession& s) { return s.SendPickUp(ID); }, Bytes{7} + D(ID)},
        {"SendPointRequest", [](CGameSession& s) { return s.SendPointRequest(2, 3, 0x0405, 0x0607); },
         Bytes{8, 2, 0, 3, 4, 5, 6, 7}},
        {"SendStatPointUp", [](CGameSession& s) { return s.SendStatPointUp(7); }, Bytes{10, 7, 1}},
        {"SendCharInfoRequest", [](CGameSession& s) { return s.SendCharInfoRequest(ID); }, Bytes{12} + D(ID)},
        {"SendComboSet", [](CGameSession& s) { return s.SendComboSet(2, kSkills, kFlags); },
         Bytes{13, 2} + D(3000001) + Bytes{1} + D(3000002) + Bytes{0} + D(0) + Bytes{2} + D(7) + Bytes{0} +
             D(0xFFFFFFFF) + Bytes{9}},
        {"SendDirection(15)", [](CGameSession& s) { return s.SendDirection(15); }, Bytes{17, 7}},
        {"SendDirection(4)", [](CGameSession& s) { return s.SendDirection(4); }, Bytes{17, 2}},
        {"SendSkillLevel", [](CGameSession& s) { return s.SendSkillLevel(1, 2, 3, 1); },
         Bytes{18, 1, 2, 3, 1}},
        {"SendUseSkill",
         [](CGameSession& s) {
             // The payload follows the first two arguments without a length byte. The 4 passed
             // with it tells the session how much to copy and is not written.
             const uint8_t payload[] = {9, 8, 7, 6};
             return s.SendUseSkill(5, 1, payload, 4);
         },
         Bytes{19, 5, 1, 9, 8, 7, 6}},
        {"SendLearnSkill", [](CGameSession& s) { return s.SendLearnSkill(3000123); }, Bytes{23} + D(3000123)},
        {"SendUseItem slot alone", [](CGameSession& s) { return s.SendUseItem(12, nullptr, 0); },
         Bytes{28, 12}},
        {"SendUseItem with a place",
         [](CGameSession& s) {
             // The four bytes are appended as given. With a null pointer and length 0, as in the
             // row before, the request simply ends after the slot.
             const uint8_t place[] = {0, 10, 0, 20};
             return s.SendUseItem(12, place, 4);
         },
         Bytes{28, 12, 0, 10, 0, 20}},
        {"SendUseQuickSkill",
         [](CGameSession& s) {
             // Shares request code 28 with SendUseItem, but a byte 1 stands between the slot and
             // the target. In {28, 3, 1, 1, 2, 3, 4} the first 1 is that mark and the second 1
             // begins the target.
             const uint8_t target[] = {1, 2, 3, 4};
             return s.SendUseQuickSkill(3, target, 4);
         },
         Bytes{28, 3, 1, 1, 2, 3, 4}},
        {"SendEquipShowFlags", [](CGameSession& s) { return s.SendEquipShowFlags(0x0B); }, Bytes{30, 0x0B}},
        {"SendItemKind", [](CGameSession& s) { return s.SendItemKind(6); }, Bytes{31, 6}},
        {"SendControlledCharPosition",
         [](CGameSession& s) { return s.SendControlledCharPosition(ID, 0x0102, 0x0304, 13, 127); },
         Bytes{33} + D(ID) + Bytes{0, 1, 2, 3, 4, 6, 127}},
        {"SendControlledCharPoints",
         [](CGameSession& s) { return s.SendControlledCharPoints(ID, 0, kPoints, 2); },
         Bytes{33} + D(ID) + Bytes{1, 0} + points},
        {"SendCharLookup", [](CGameSession& s) { return s.SendCharLookup(ID); },
         Bytes{33} + D(ID) + Bytes{2}},
        {"SendControlledCharRequest3", [](CGameSession& s) { return s.SendControlledCharRequest3(ID); },
         Bytes{33} + D(ID) + Bytes{3}},
        {"SendComboListRequest", [](CGameSession& s) { return s.SendComboListRequest(); }, Bytes{34, 0}},
        {"SendComboFinish", [](CGameSession& s) { return s.SendComboFinish(1, 4); }, Bytes{34, 1, 1, 4}},
        {"SendMapRequest", [](CGameSession& s) { return s.SendMapRequest(); }, Bytes{36}},
        {"SendEventPanelAccept", [](CGameSession& s) { return s.SendEventPanelAccept(); }, Bytes{39, 1}},
        {"SendEventPanelDecline", [](CGameSession& s) { return s.SendEventPanelDecline(); }, Bytes{39, 0}},
        {"SendItemDrop", [](CGameSession& s) { return s.SendItemDrop(4, 0x0506, ID); },
         Bytes{41, 4, 5, 6} + D(ID)},
        {"SendComboSelect", [](CGameSession& s) { return s.SendComboSelect(); }, Bytes{49}},
        {"SendDrawStep", [](CGameSession& s) { return s.SendDrawStep(3); }, Bytes{50, 3}},
        {"SendPlayerPosition", [](CGameSession& s) { return s.SendPlayerPosition(300, 2, 8, 0); },
         Bytes{51} + W(300) + W(2) + Bytes{4, 0}},
        {"SendLevelUp", [](CGameSession& s) { return s.SendLevelUp(); }, Bytes{54}},
        {"SendMapReady", [](CGameSession& s) { return s.SendMapReady(); }, Bytes{57}},
        {"SendGameOverChoice", [](CGameSession& s) { return s.SendGameOverChoice(); }, Bytes{76}},
        {"SendDestination", [](CGameSession& s) { return s.SendDestination(6, kPoints, 2); },
         Bytes{84, 6} + points},
        {"SendEventState",
         [](CGameSession& s) {
             // The last argument counts pairs, so 2 stands for these four bytes, and the 16-bit
             // count on the wire is 2 as well. Without pairs a null pointer is accepted and the
             // count is still written, as 0.
             const uint8_t pairs[] = {1, 2, 3, 4};
             return s.SendEventState(0, 0x11223344, 9, pairs, 2);
         },
         Bytes{108, 0} + D(0x11223344) + D(9) + W(2) + Bytes{1, 2, 3, 4}},
        {"SendEventState without pairs",
         [](CGameSession& s) { return s.SendEventState(1, 5, 6, nullptr, 0); },
         Bytes{108, 1} + D(5) + D(6) + W(0)},
        {"SendEventSelection",
         [](CGameSession& s) {
             // Here the length counts single bytes, unlike the pairs above, so three bytes give a
             // count of 3. The 2 right after the code 108 is fixed by this method, while the 2
             // after the id is the caller's argument, written with four bytes.
             const uint8_t record[] = {7, 7, 7};
             return s.SendEventSelection(ID, 2, record, 3);
         },
         Bytes{108, 2} + D(ID) + D(2) + W(3) + Bytes{7, 7, 7}},
        // NPC functions.
        {"SendNpcOpen", [](CGameSession& s) { return s.SendNpcOpen(NPC); }, Bytes{5} + D(NPC) + Bytes{0}},
        {"SendNpcClose", [](CGameSession& s) { return s.SendNpcClose(NPC); }, Bytes{5} + D(NPC) + Bytes{129}},
        {"SendNpcBuyOpen", [](CGameSession& s) { return s.SendNpcBuyOpen(NPC); },
         Bytes{5} + D(NPC) + Bytes{1, 0}},
        {"SendNpcBuy", [](CGameSession& s) { return s.SendNpcBuy(NPC, 1, kItems, kCounts, 2); },
         Bytes{5} + D(NPC) + Bytes{1, 1, 1} + W(2) + W(0x0102) + W(5) + W(0x0304) + W(0x0607)},
        {"SendNpcSellOpen", [](CGameSession& s) { return s.SendNpcSellOpen(NPC); },
         Bytes{5} + D(NPC) + Bytes{2, 0}},
        {"SendNpcSell", [](CGameSession& s) { return s.SendNpcSell(NPC, 0, kItems, kCounts, 1); },
         Bytes{5} + D(NPC) + Bytes{2, 1, 0} + W(1) + W(0x0102) + W(5)},
        {"SendNpcRepairOpen", [](CGameSession& s) { return s.SendNpcRepairOpen(NPC); },
         Bytes{5} + D(NPC) + Bytes{3, 0}},
        {"SendNpcRepair", [](CGameSession& s) { return s.SendNpcRepair(NPC, 0, kItems, kKinds, 2); },
         Bytes{5} + D(NPC) + Bytes{3, 1, 0} + W(2) + W(0x0102) + Bytes{1} + W(0x0304) + Bytes{2}},
        {"SendNpcMixOpen", [](CGameSession& s) { return s.SendNpcMixOpen(NPC); },
         Bytes{5} + D(NPC) + Bytes{4, 0}},
        {"SendNpcMixAdvice", [](CGameSession& s) { return s.SendNpcMixAdvice(NPC, kKinds, kCounts, 2); },
         Bytes{5} + D(NPC) + Bytes{4, 1, 2, 1} + W(5) + Bytes{2} + W(0x0607)},
        {"SendNpcMixCheck", [](CGameSession& s) { return s.SendNpcMixCheck(NPC, kKinds, kCounts, 1); },
         Bytes{5} + D(NPC) + Bytes{4, 2, 1, 1} + W(5)},
        {"SendNpcMixExecute", [](CGameSession& s) { return s.SendNpcMixExecute(NPC, kKinds, kCounts, 0); },
         Bytes{5} + D(NPC) + Bytes{4, 3, 0}},
        {"SendNpcHealOpen", [](CGameSession& s) { return s.SendNpcHealOpen(NPC); },
         Bytes{5} + D(NPC) + Bytes{5, 0}},
        {"SendHealRequest", [](CGameSession& s) { return s.SendHealRequest(NPC, 3); },
         Bytes{5} + D(NPC) + Bytes{5, 1, 3}},
        {"SendDepositOpen", [](CGameSession& s) { return s.SendDepositOpen(NPC); },
         Bytes{5} + D(NPC) + Bytes{6, 0}},
        {"SendDepositFeeAnswer", [](CGameSession& s) { return s.SendDepositFeeAnswer(NPC, 1); },
         Bytes{5} + D(NPC) + Bytes{6, 1, 1}},
        {"SendDepositClose", [](CGameSession& s) { return s.SendDepositClose(NPC); },
         Bytes{5} + D(NPC) + Bytes{6, 2}},
        {"SendDepositItem", [](CGameSession& s) { return s.SendDepositItem(NPC, 9, 300); },
         Bytes{5} + D(NPC) + Bytes{6, 3, 9} + W(300)},
        {"SendDepositWithdraw", [](CGameSession& s) { return s.SendDepositWithdraw(NPC, 9, 2); },
         Bytes{5} + D(NPC) + Bytes{6, 4, 9} + W(2)},
        {"SendDepositMoney", [](CGameSession& s) { return s.SendDepositMoney(NPC, 100000); },
         Bytes{5} + D(NPC) + Bytes{6, 5} + D(100000)},
        {"SendDepositWithdrawMoney", [](CGameSession& s) { return s.SendDepositWithdrawMoney(NPC, 7); },
         Bytes{5} + D(NPC) + Bytes{6, 6} + D(7)},
        {"SendMagicRouletteOpen", [](CGameSession& s) { return s.SendMagicRouletteOpen(NPC); },
         Bytes{5} + D(NPC) + Bytes{8, 0}},
        {"SendMagicRouletteStart", [](CGameSession& s) { return s.SendMagicRouletteStart(NPC, 0x0102); },
         Bytes{5} + D(NPC) + Bytes{8, 1, 1, 1, 2, 0}},
        {"SendFightClubOpen", [](CGameSession& s) { return s.SendFightClubOpen(NPC); },
         Bytes{5} + D(NPC) + Bytes{9, 1}},
        {"SendFightClubRequest mode 0",
         [](CGameSession& s) { return s.SendFightClubRequest(NPC, 0, nullptr, 0); },
         Bytes{5} + D(NPC) + Bytes{9, 2, 0}},
        {"SendFightClubRequest mode 1",
         [](CGameSession& s) { return s.SendFightClubRequest(NPC, 1, kNames, 2); },
         Bytes{5} + D(NPC) + Bytes{9, 2, 1} + W(2) + T("ann") + T("bo")},
        {"SendFightClubReply", [](CGameSession& s) { return s.SendFightClubReply(NPC, 1); },
         Bytes{5} + D(NPC) + Bytes{9, 3, 1}},
        {"SendEquipAbilityOpen", [](CGameSession& s) { return s.SendEquipAbilityOpen(NPC); },
         Bytes{5} + D(NPC) + Bytes{11, 0}},
        {"SendEquipAbilityMakeSlot", [](CGameSession& s) { return s.SendEquipAbilityMakeSlot(NPC, 4); },
         Bytes{5} + D(NPC) + Bytes{11, 1, 4}},
        {"SendEquipAbilityEquip", [](CGameSession& s) { return s.SendEquipAbilityEquip(NPC, 4, 1203); },
         Bytes{5} + D(NPC) + Bytes{11, 2, 4} + T("1203")},
        {"SendNpcDeal", [](CGameSession& s) { return s.SendNpcDeal(NPC, 5000, kItems, kCounts, 2); },
         Bytes{5} + D(NPC) + Bytes{128, 0} + D(5000) + W(2) + W(0x0102) + W(5) + W(0x0304) + W(0x0607)},
        {"SendNpcDealRepair", [](CGameSession& s) { return s.SendNpcDealRepair(NPC, 50, kItems, kKinds, 1); },
         Bytes{5} + D(NPC) + Bytes{128, 0} + D(50) + W(1) + W(0x0102) + Bytes{1}},
        {"SendNpcDealAction1", [](CGameSession& s) { return s.SendNpcDealAction1(NPC); },
         Bytes{5} + D(NPC) + Bytes{128, 1}},
        {"SendNpcDealAmount", [](CGameSession& s) { return s.SendNpcDealAmount(NPC, 999); },
         Bytes{5} + D(NPC) + Bytes{128, 2} + D(999)},
        {"SendNpcDealCancel", [](CGameSession& s) { return s.SendNpcDealCancel(NPC); },
         Bytes{5} + D(NPC) + Bytes{128, 3}},
        // Club storage: function 7 with a kind byte, function 10 without.
        {"SendClubDepositOpen (7)", [](CGameSession& s) { return s.SendClubDepositOpen(NPC, 1, false); },
         Bytes{5} + D(NPC) + Bytes{7, 1, 0}},
        {"SendClubDepositOpen (10)", [](CGameSession& s) { return s.SendClubDepositOpen(NPC, 1, true); },
         Bytes{5} + D(NPC) + Bytes{10, 0}},
        {"SendClubDepositClose", [](CGameSession& s) { return s.SendClubDepositClose(NPC, 2, false); },
         Bytes{5} + D(NPC) + Bytes{7, 2, 1}},
        {"SendClubDepositItemIn", [](CGameSession& s) { return s.SendClubDepositItemIn(NPC, 1, true, 3, 4); },
         Bytes{5} + D(NPC) + Bytes{10, 4, 3} + W(4)},
        {"SendClubDepositItemOut",
         [](CGameSession& s) { return s.SendClubDepositItemOut(NPC, 1, false, 3, 4); },
         Bytes{5} + D(NPC) + Bytes{7, 1, 5, 3} + W(4)},
        {"SendClubDepositGoldIn", [](CGameSession& s) { return s.SendClubDepositGoldIn(NPC, 1, false, 10); },
         Bytes{5} + D(NPC) + Bytes{7, 1, 6} + D(10)},
        {"SendClubDepositGoldOut", [](CGameSession& s) { return s.SendClubDepositGoldOut(NPC, 1, true, 10); },
         Bytes{5} + D(NPC) + Bytes{10, 7} + D(10)},
        {"SendClubDepositTransfer",
         [](CGameSession& s) { return s.SendClubDepositTransfer(NPC, 1, false, 2, 0, 65535); },
         Bytes{5} + D(NPC) + Bytes{7, 1, 8, 2, 0} + W(65535)},
        // Other item requests.
        {"SendQuickSlot", [](CGameSession& s) { return s.SendQuickSlot(1, 16, 3000042); },
         Bytes{6, 1, 16} + D(3000042)},
        {"SendNpcTalk", [](CGameSession& s) { return s.SendNpcTalk(NPC); }, Bytes{20} + D(NPC)},
        {"SendInventoryCommand8", [](CGameSession& s) { return s.SendInventoryCommand8(1, 2, 300); },
         Bytes{48, 8} + W(1) + W(2) + W(300)},
        {"SendMyStoreOpen",
         [](CGameSession& s) { return s.SendMyStoreOpen("Shop", 0x0506, 3, kItems, kCounts, kPrices, 2); },
         Bytes{52, 0} + T("Shop") + D(0x0506) + Bytes{3, 2} + W(0x0102) + W(5) + D(0x100) + W(0x0304) +
             W(0x0607) + D(0x0A0B0C0D)},
        {"SendMyStoreCancel", [](CGameSession& s) { return s.SendMyStoreCancel(); }, Bytes{52, 1}},
        {"SendMyStoreClose", [](CGameSession& s) { return s.SendMyStoreClose(); }, Bytes{52, 2}},
        {"SendUserStoreOpen", [](CGameSession& s) { return s.SendUserStoreOpen(ID); }, Bytes{67} + D(ID)},
        {"SendAtsTransfer", [](CGameSession& s) { return s.SendAtsTransfer("alt", 77, kKinds, kKinds, 2); },
         Bytes{70} + T("alt") + D(77) + Bytes{2, 1, 1, 2, 2}},
        {"SendItemExchangeRequest", [](CGameSession& s) { return s.SendItemExchangeRequest(ID); },
         Bytes{74, 0} + D(ID)},
        {"SendItemExchangeOffer", [](CGameSession& s) { return s.SendItemExchangeOffer(ID, 4, 2); },
         Bytes{74, 2} + D(ID) + Bytes{4, 2}},
        {"SendItemExchangeMoney", [](CGameSession& s) { return s.SendItemExchangeMoney(ID, 500); },
         Bytes{74, 3} + D(ID) + D(500)},
        {"SendItemExchangeCancel", [](CGameSession& s) { return s.SendItemExchangeCancel(ID); },
         Bytes{74, 4} + D(ID)},
        {"SendItemExchangeConfirm", [](CGameSession& s) { return s.SendItemExchangeConfirm(ID); },
         Bytes{74, 5} + D(ID)},
        {"SendItemExchangeExecute", [](CGameSession& s) { return s.SendItemExchangeExecute(ID); },
         Bytes{74, 6} + D(ID)},
        {"SendPremiumListRequest", [](CGameSession& s) { return s.SendPremiumListRequest(); }, Bytes{82, 0}},
        {"SendPremiumItemTake", [](CGameSession& s) { return s.SendPremiumItemTake(1, 2); },
         Bytes{82, 1} + D(1) + D(2)},
        {"SendPremiumShopOpen", [](CGameSession& s) { return s.SendPremiumShopOpen(); }, Bytes{82, 2}},
        // Chat.
        {"SendChat kind 0", [](CGameSession& s) { return s.SendChat(0, "hi all"); },
         Bytes{14, 0} + Z("hi all")},
        {"SendChat kind 3", [](CGameSession& s) { return s.SendChat(3, nullptr); }, Bytes{14, 3}},
        {"SendChatToName whisper", [](CGameSession& s) { return s.SendChatToName("bo", "psst", 0); },
         Bytes{25, 0} + T("bo") + T("psst")},
        {"SendChatToName one-to-one", [](CGameSession& s) { return s.SendChatToName("bo", "hey", 19); },
         Bytes{25, 19} + T("bo") + T("hey")},
        {"SendChatToName team", [](CGameSession& s) { return s.SendChatToName("", "go", 11); },
         Bytes{25, 11} + T("go")},
        {"SendMessageBoxReply", [](CGameSession& s) { return s.SendMessageBoxReply(ID, "ok"); },
         Bytes{25, 21} + D(ID) + T("ok")},
        {"SendReplyText", [](CGameSession& s) { return s.SendReplyText(ID, "q?", "a"); },
         Bytes{25, 22} + D(ID) + T("q?") + T("a")},
        {"SendChannelChat", [](CGameSession& s) { return s.SendChannelChat(2, "yo"); },
         Bytes{25, 23, 2} + T("yo")},
        {"SendOneChatCommand 0", [](CGameSession& s) { return s.SendOneChatCommand(0, "pest", 1); },
         Bytes{26, 0} + T("pest") + Bytes{1}},
        {"SendOneChatCommand 1", [](CGameSession& s) { return s.SendOneChatCommand(1, "pest", 0); },
         Bytes{26, 1} + T("pest")},
        {"SendOneChatCommand 2 on", [](CGameSession& s) { return s.SendOneChatCommand(2, "1", 0); },
         Bytes{26, 2, 1}},
        {"SendOneChatCommand 2 off", [](CGameSession& s) { return s.SendOneChatCommand(2, "0", 0); },
         Bytes{26, 2, 0}},
        {"SendOneChatCommand 3", [](CGameSession& s) { return s.SendOneChatCommand(3, nullptr, 0); },
         Bytes{26, 3}},
        {"SendOptionFlags mode 0", [](CGameSession& s) { return s.SendOptionFlags(0, kKinds, kFlags, 2); },
         Bytes{27, 0, 2, 1, 1, 2, 0}},
        {"SendOptionFlags mode 1", [](CGameSession& s) { return s.SendOptionFlags(1, nullptr, nullptr, 0); },
         Bytes{27, 1}},
        {"SendEmoticon", [](CGameSession& s) { return s.SendEmoticon(12); }, Bytes{35, 12}},
        {"SendOneChatListRequest", [](CGameSession& s) { return s.SendOneChatListRequest(); }, Bytes{47}},
        {"SendChatCommand 0", [](CGameSession& s) { return s.SendChatCommand(0, "topic", 0); },
         Bytes{59, 0} + T("topic")},
        {"SendChatCommand 1", [](CGameSession& s) { return s.SendChatCommand(1, "ignored", 0); },
         Bytes{59, 1}},
        {"SendChatCommand 2", [](CGameSession& s) { return s.SendChatCommand(2, nullptr, ID); },
         Bytes{59, 2} + D(ID)},
        {"SendChatCommand 4", [](CGameSession& s) { return s.SendChatCommand(4, nullptr, ID); },
         Bytes{59, 4}},
        // Team.
        {"SendTeamInvite", [](CGameSession& s) { return s.SendTeamInvite("bo"); }, Bytes{46, 1} + T("bo")},
        {"SendTeamInviteReply", [](CGameSession& s) { return s.SendTeamInviteReply("boss", 1, "me"); },
         Bytes{46, 2} + T("boss") + Bytes{1} + T("me")},
        {"SendTeamCreate", [](CGameSession& s) { return s.SendTeamCreate("bo", "Crew", 2); },
         Bytes{46, 3} + T("bo") + T("Crew") + Bytes{2}},
        {"SendTeamAddMember", [](CGameSession& s) { return s.SendTeamAddMember("bo"); },
         Bytes{46, 4} + T("bo")},
        {"SendTeamRemoveMember", [](CGameSession& s) { return s.SendTeamRemoveMember("bo"); },
         Bytes{46, 6} + T("bo")},
        {"SendTeamChangeLeader", [](CGameSession& s) { return s.SendTeamChangeLeader("bo"); },
         Bytes{46, 7} + T("bo")},
        {"SendTeamCancelInvite", [](CGameSession& s) { return s.SendTeamCancelInvite("bo"); },
         Bytes{46, 9} + T("bo")},
        {"SendTeamShareMode", [](CGameSession& s) { return s.SendTeamShareMode(1); }, Bytes{46, 10, 1}},
        // Messenger.
        {"SendMessengerStateRequest", [](CGameSession& s) { return s.SendMessengerStateRequest(); },
         Bytes{55, 0}},
        {"SendMessengerListRequest", [](CGameSession& s) { return s.SendMessengerListRequest(); },
         Bytes{55, 1}},
        {"SendMessengerAddBuddy", [](CGameSession& s) { return s.SendMessengerAddBuddy("bo", 1); },
         Bytes{55, 2} + T("bo") + Bytes{1}},
        {"SendMessengerAcceptBuddyRequest",
         [](CGameSession& s) { return s.SendMessengerAcceptBuddyRequest("m", "c", 2000001, 4); },
         Bytes{55, 3} + T("m") + T("c") + D(2000001) + Bytes{4}},
        {"SendMessengerRefuseBuddyRequest",
         [](CGameSession& s) { return s.SendMessengerRefuseBuddyRequest("m", "c"); },
         Bytes{55, 4} + T("m") + T("c")},
        {"SendMessengerDeleteBuddy", [](CGameSession& s) { return s.SendMessengerDeleteBuddy("bo", 3); },
         Bytes{55, 5} + T("bo") + Bytes{3}},
        {"SendMessengerSetGroupName", [](CGameSession& s) { return s.SendMessengerSetGroupName(3, "Pals"); },
         Bytes{55, 6, 3} + T("Pals")},
        {"SendMessengerDeleteGroup", [](CGameSession& s) { return s.SendMessengerDeleteGroup(3); },
         Bytes{55, 7, 3}},
        {"SendMessengerMoveBuddy", [](CGameSession& s) { return s.SendMessengerMoveBuddy("bo", 4); },
         Bytes{55, 8} + T("bo") + Bytes{4}},
        {"SendMessengerAssignGroup", [](CGameSession& s) { return s.SendMessengerAssignGroup("bo", 5); },
         Bytes{55, 9} + T("bo") + Bytes{5}},
        {"SendMessengerConfirmRequest",
         [](CGameSession& s) { return s.SendMessengerConfirmRequest("bo", 1); },
         Bytes{55, 10} + T("bo") + Bytes{1}},
        {"SendMessengerDeclineRequest", [](CGameSession& s) { return s.SendMessengerDeclineRequest("bo"); },
         Bytes{55, 11} + T("bo")},
        // Clubs (the test runs with client version 251: the option byte is there).
        {"SendClubCreate",
         [](CGameSession& s) { return s.SendClubCreate(1, 2, "Owls", 10, 99, "www", "hoot"); },
         Bytes{61, 1, 1, 2} + T("Owls") + W(10) + W(99) + T("www") + T("hoot")},
        {"SendClubCommand2", [](CGameSession& s) { return s.SendClubCommand2(8); }, Bytes{61, 2, 8}},
        {"SendClubSettings", [](CGameSession& s) { return s.SendClubSettings(8, 1, 50, "w", "intro"); },
         Bytes{61, 3, 8} + W(1) + W(50) + T("w") + T("intro")},
        {"SendClubSetMark", [](CGameSession& s) { return s.SendClubSetMark(8, 1, 0x01020304); },
         Bytes{61, 4, 8, 1, 1, 2, 3, 4}},
        {"SendClubJoin", [](CGameSession& s) { return s.SendClubJoin(1, "Owls", "me", 4); },
         Bytes{61, 5, 1} + T("Owls") + T("me") + Bytes{4}},
        {"SendClubCommand6", [](CGameSession& s) { return s.SendClubCommand6(8, "Owls", "bo"); },
         Bytes{61, 6, 8} + T("Owls") + T("bo")},
        {"SendClubSetNick", [](CGameSession& s) { return s.SendClubSetNick(8, "bo", "Bobo"); },
         Bytes{61, 7, 8} + T("bo") + T("Bobo")},
        {"SendClubCommand8", [](CGameSession& s) { return s.SendClubCommand8(8, "bo", 3); },
         Bytes{61, 8, 8} + T("bo") + Bytes{3}},
        {"SendClubCommand9", [](CGameSession& s) { return s.SendClubCommand9(8, "bo", 1); },
         Bytes{61, 9, 8} + T("bo") + Bytes{1}},
        {"SendClubCommand11", [](CGameSession& s) { return s.SendClubCommand11(8, 1); }, Bytes{61, 11, 8, 1}},
        {"SendClubCommand12", [](CGameSession& s) { return s.SendClubCommand12(8, 2); }, Bytes{61, 12, 8, 2}},
        {"SendClubCommand13", [](CGameSession& s) { return s.SendClubCommand13(8, 3); }, Bytes{61, 13, 8, 3}},
        {"SendClubCommand14", [](CGameSession& s) { return s.SendClubCommand14(8, 8); }, Bytes{61, 14, 8, 8}},
        {"SendClubJoinRequest", [](CGameSession& s) { return s.SendClubJoinRequest(1, "Owls"); },
         Bytes{61, 16, 1} + T("Owls")},
        {"SendClubNotice", [](CGameSession& s) { return s.SendClubNotice(8, 1, "meet"); },
         Bytes{61, 19, 8, 1} + T("meet")},
        {"SendClubTextRequest", [](CGameSession& s) { return s.SendClubTextRequest(8, 3); },
         Bytes{61, 20, 8, 3}},
        {"SendClubPermissions", [](CGameSession& s) { return s.SendClubPermissions(8, 1, 0xF0F0F0F0); },
         Bytes{61, 22, 8, 1} + D(0xF0F0F0F0)},
        {"SendFortressBoardRequest0", [](CGameSession& s) { return s.SendFortressBoardRequest0(); },
         Bytes{72, 0}},
        {"SendFortressCancelWar", [](CGameSession& s) { return s.SendFortressCancelWar(); }, Bytes{72, 1}},
        {"SendFortressBoardRequest2", [](CGameSession& s) { return s.SendFortressBoardRequest2(); },
         Bytes{72, 2}},
        // Room lobbies.
        {"SendRoomListRequest", [](CGameSession& s) { return s.SendRoomListRequest(4); }, Bytes{81, 4, 0}},
        {"SendTJSRoomCreate",
         [](CGameSession& s) { return s.SendTJSRoomCreate(4, "Fun", "", 6, 1, 99, 0, 2); },
         Bytes{81, 4, 1} + T("Fun") + T("") + Bytes{6, 1, 99, 0, 2}},
        {"SendCTFRoomCreate",
         [](CGameSession& s) { return s.SendCTFRoomCreate(5, "War", "q", 16, 10, 20, 3, 1000, 1); },
         Bytes{81, 5, 1} + T("War") + T("q") + Bytes{16, 10, 20, 3} + D(1000) + Bytes{1}},
        {"SendRoomJoin", [](CGameSession& s) { return s.SendRoomJoin(5, 7, "q"); },
         Bytes{81, 5, 2, 7} + T("q")},
        {"SendWaitRoomStart", [](CGameSession& s) { return s.SendWaitRoomStart(5); }, Bytes{81, 5, 3, 0}},
        {"SendTJSWaitRoomStart", [](CGameSession& s) { return s.SendTJSWaitRoomStart(4, "go"); },
         Bytes{81, 4, 3, 0} + T("go")},
        {"SendWaitRoomReady", [](CGameSession& s) { return s.SendWaitRoomReady(5); }, Bytes{81, 5, 3, 1}},
        {"SendWaitRoomPlayerCommand", [](CGameSession& s) { return s.SendWaitRoomPlayerCommand(5, "bo"); },
         Bytes{81, 5, 3, 2} + T("bo")},
        {"SendWaitRoomLeave", [](CGameSession& s) { return s.SendWaitRoomLeave(5); }, Bytes{81, 5, 3, 3}},
        {"SendWaitRoomChat", [](CGameSession& s) { return s.SendWaitRoomChat(5, "gg"); },
         Bytes{81, 5, 3, 5} + T("gg")},
        {"SendWaitRoomTeamChange", [](CGameSession& s) { return s.SendWaitRoomTeamChange(5); },
         Bytes{81, 5, 3, 6}},
        // Pastimes.
        {"SendWarpRequest", [](CGameSession& s) { return s.SendWarpRequest(2, 5); }, Bytes{60, 2, 5}},
        {"SendEventLogCategoryRequest", [](CGameSession& s) { return s.SendEventLogCategoryRequest(4); },
         Bytes{64, 1, 4}},
        {"SendEventLogRequest3", [](CGameSession& s) { return s.SendEventLogRequest3(ID); },
         Bytes{64, 3} + D(ID)},
        {"SendPetIncubatorOpen", [](CGameSession& s) { return s.SendPetIncubatorOpen(); }, Bytes{69, 0, 0}},
        {"SendPetIncubatorItem", [](CGameSession& s) { return s.SendPetIncubatorItem(3, 1); },
         Bytes{69, 0, 1, 3, 1}},
        {"SendPetInfoRequest", [](CGameSession& s) { return s.SendPetInfoRequest(); }, Bytes{69, 1, 0}},
        {"SendPetFeed", [](CGameSession& s) { return s.SendPetFeed(6); }, Bytes{69, 1, 1, 6, 0}},
        {"SendPetName", [](CGameSession& s) { return s.SendPetName("Rex"); }, Bytes{69, 1, 2} + T("Rex")},
        {"SendPetLearnSkill", [](CGameSession& s) { return s.SendPetLearnSkill(3000777, 2); },
         Bytes{69, 1, 3} + D(3000777) + Bytes{2}},
        {"SendPetHatched", [](CGameSession& s) { return s.SendPetHatched(); }, Bytes{69, 1, 4}},
        {"SendPetSkillListRequest", [](CGameSession& s) { return s.SendPetSkillListRequest(); },
         Bytes{69, 1, 5}},
        {"SendPetEvolve", [](CGameSession& s) { return s.SendPetEvolve(); }, Bytes{69, 1, 6}},
        {"SendSinsuMove", [](CGameSession& s) { return s.SendSinsuMove(3); }, Bytes{77, 0, 3}},
        {"SendGambamboInvite", [](CGameSession& s) { return s.SendGambamboInvite(ID); },
         Bytes{78, 1, 0} + D(ID)},
        {"SendGambamboInviteAnswer", [](CGameSession& s) { return s.SendGambamboInviteAnswer(ID, 1); },
         Bytes{78, 1, 1} + D(ID) + Bytes{1}},
        {"SendGambamboPutItem", [](CGameSession& s) { return s.SendGambamboPutItem(9, 4, 2); },
         Bytes{78, 1, 2, 9, 4} + W(2)},
        {"SendGambamboTakeItem", [](CGameSession& s) { return s.SendGambamboTakeItem(4); },
         Bytes{78, 1, 3, 4}},
        {"SendGambamboBet", [](CGameSession& s) { return s.SendGambamboBet(500); }, Bytes{78, 1, 4} + D(500)},
        {"SendGambamboReady", [](CGameSession& s) { return s.SendGambamboReady(); }, Bytes{78, 1, 5}},
        {"SendGambamboChoice", [](CGameSession& s) { return s.SendGambamboChoice(2); }, Bytes{78, 1, 6, 2}},
        {"SendGambamboLeave", [](CGameSession& s) { return s.SendGambamboLeave(); }, Bytes{78, 1, 7}},
        {"SendFishingStart", [](CGameSession& s) { return s.SendFishingStart(); }, Bytes{78, 2, 0}},
        {"SendFishingCast", [](CGameSession& s) { return s.SendFishingCast(5); }, Bytes{78, 2, 1, 5}},
        {"SendFishingCommand", [](CGameSession& s) { return s.SendFishingCommand(1); }, Bytes{78, 2, 2, 1}},
        {"SendFishingEnd", [](CGameSession& s) { return s.SendFishingEnd(); }, Bytes{78, 2, 5}},
        {"SendCookingMemorize", [](CGameSession& s) { return s.SendCookingMemorize(1, 4); },
         Bytes{78, 3, 0, 1, 4}},
        {"SendCookingForget", [](CGameSession& s) { return s.SendCookingForget(2, "1004001"); },
         Bytes{78, 3, 1, 2} + Z("1004001")},
        {"SendCookingRequest", [](CGameSession& s) { return s.SendCookingRequest(1); }, Bytes{78, 3, 2, 1}},
        {"SendCookingBegin", [](CGameSession& s) { return s.SendCookingBegin(1); }, Bytes{78, 3, 3, 1}},
        {"SendCookingCook", [](CGameSession& s) { return s.SendCookingCook(1, "1004001", 3); },
         Bytes{78, 3, 4, 1} + Z("1004001") + Bytes{3}},
        {"SendCookingEnd", [](CGameSession& s) { return s.SendCookingEnd(1); }, Bytes{78, 3, 5, 1}},
        {"SendRequest114", [](CGameSession& s) { return s.SendRequest114(1); }, Bytes{114, 1}},
    };
}

// Holds an unconnected session with a known ISP code and client version. A test calls Ready() to
// connect it and then passes its calls through Built(), which checks that the return value agrees
// with the queue and hands back the queued bytes for comparison.
class RequestsTest : public nettest::ScriptedConnectionTest {
protected:
    void SetUp() override {
        // The base class sets up first; the two values after it are ones that request bytes depend
        // on.
        ScriptedConnectionTest::SetUp();
        // SendNewAccount reads this value and ends its request with it, as the bytes 1, 2.
        m_registry.SetValue(ISP_CODE_KEY, ISP_CODE_VALUE, 0x0102);
        // At 191 or above, club creation carries its option byte. The test for that switch sets
        // its own versions.
        g_config.m_clientVersion = 251;
    }
    void Ready() {
        // Kept out of SetUp, because NothingIsBuiltWithoutAConnection needs a session that has not
        // been connected.
        ConnectFramed();
        m_session.SetWritable(1);
    }
    // Runs a call and returns what it queued (empty when nothing was queued).
    Bytes Built(const Call& call, bool* accepted = nullptr) {
        // The number of messages before the call is also the index of the one it adds, so this
        // works on a queue that already holds others.
        size_t before = m_session.QueuedMessages();
        bool result = call(m_session);
        // Handed out before the checks, so the caller gets the answer whether or not something was
        // queued.
        if (accepted) *accepted = result;
        // A call that queued nothing must also have returned false. The empty result cannot be
        // mistaken for a request, because a request has at least its code byte.
        if (m_session.QueuedMessages() == before) {
            EXPECT_FALSE(result) << "nothing queued but reported sent";
            return {};
        }
        EXPECT_TRUE(result);
        // Only the first new message is returned, so a call that queued a second one would go
        // unnoticed without this check.
        EXPECT_EQ(m_session.QueuedMessages(), before + 1) << "one request per call";
        return m_session.QueuedMessage(before);
    }

    qmtest::ScopedConfig m_config;
    plat::MemoryRegistry m_registry;
    // Constructed from m_registry, which therefore has to be declared before it. Members are
    // destroyed in reverse order: the session goes first, then this scope, then the registry it
    // refers to.
    plat::ScopedRegistry m_registryScope{m_registry};
    CGameSession m_session;
};

TEST_F(RequestsTest, EveryRequestIsBuiltByteForByte) {
    Ready();
    // Nothing is flushed between the rows, so the queue grows by one message a row, and Built
    // finds the new one by its index.
    for (const RequestCase& request : AllRequests()) {
        SCOPED_TRACE(request.name);
        EXPECT_EQ(Built(request.call), request.expected);
    }
}

TEST_F(RequestsTest, NothingIsBuiltWithoutAConnection) {
    // Ready() is deliberately not called here. Rows that fill in session fields still do so, which
    // means a request with complete data has to be refused for the missing connection alone.
    for (const RequestCase& request : AllRequests()) {
        SCOPED_TRACE(request.name);
        EXPECT_FALSE(request.call(m_session));
        EXPECT_EQ(m_session.QueuedMessages(), 0u);
    }
    // A login, a new account and the character requests record their code here when they are sent,
    // for instance 3, 2 or 44. A refused one must leave the -1, or the session would await a reply
    // to something it did not send.
    EXPECT_EQ(m_session.m_pendingRequest, -1) << "no request recorded as awaited";
}

TEST_F(RequestsTest, NewAccountCarriesTheIspCodeOrZero) {
    Ready();
    // One character each for account and password and nothing in the other texts, which keeps the
    // length easy to count.
    Call newAccount = [](CGameSession& s) { return s.SendNewAccount("a", "p", "", "", 0, "", 0); };
    // The code, five length bytes, the fixed 0, two number bytes and the two bytes of the ISP code
    // make 11, and the two one-letter texts bring the request to 13.
    Bytes built = Built(newAccount);
    // Stops the test before the iterator arithmetic below, which would leave the vector if nothing
    // had been built.
    ASSERT_GE(built.size(), 2u);
    EXPECT_EQ(Bytes(built.end() - 2, built.end()), W(0x0102));
    // The code of the request sent also marks the reply that is awaited.
    EXPECT_EQ(m_session.m_pendingRequest, 2);
    // SetUp stores the value through ISP_CODE_KEY and ISP_CODE_VALUE, so an error in those
    // constants would cancel itself out. The literal pins down the path that is really asked for.
    EXPECT_EQ(m_registry.Queries().back(), "Software\\Vemra\\Quillmarrow\\ISP_Code");
    // The length is what was written: 11 bytes of fields and counts plus the texts.
    EXPECT_EQ(built.size(), 11u + 2u);

    // A registry without the value stands in for the fixture's one until the end of the test. It
    // is declared before its scope, so it outlives the scope that refers to it.
    plat::MemoryRegistry empty;
    plat::ScopedRegistry scope(empty);
    built = Built(newAccount);
    ASSERT_GE(built.size(), 2u);
    // A missing code is expected as two zero bytes, and the account request is still sent.
    EXPECT_EQ(Bytes(built.end() - 2, built.end()), W(0));
}

// Requests that would not fit in a message, or whose text is missing or over
// its limit, are not sent; one byte less is.
TEST_F(RequestsTest, BoundariesAcceptedAndRefused) {
    Ready();
    // Static, so that the lambdas below can use these values without capturing them. A chat line
    // costs four bytes besides its text (code, kind, length and closing zero), so 251 characters
    // give 255 and 252 would give 256.
    static const std::string k251(251, 'a'), k252(252, 'a');
    // More than the longest list that fits. The row with 65,537 entries gives a count far beyond
    // these 130 words: cut to 16 bits it would be 1 and look like a short list, so it has to be
    // refused by its full value.
    static const std::vector<uint16_t> words(130, 0x0101);
    // Serves the byte-wide lists and the raw payloads. In the row with 256 mix entries the
    // one-byte count would wrap to 0, so that number has to be refused before it is narrowed.
    static const std::vector<uint8_t> bytes(300, 1);
    // Prices for the own store rows, which use up to 31 of them.
    static const std::vector<uint32_t> dwords(40, 7);
    // A point takes four bytes on the wire. SendDestination puts three bytes in front, so 63
    // points give 3 + 252 = 255. The controlled character request puts eight in front and ends at
    // 61 points, 8 + 244 = 252, since one more would make 256.
    static const std::vector<CFieldPoint> field(70, CFieldPoint{1, 1});
    // The string made inside a call lives until the end of the full expression, so its c_str()
    // stays valid while the request is being built.
    auto text = [](size_t n) { return std::string(n, 'x'); };
    // One call at or beyond a limit. The length serves as the expected size and, by being 0 or
    // not, as the expected return value.
    struct Boundary {
        const char* name;
        Call call;
        size_t length;  // of the request when sent; 0: not sent
    };
    // A whole request may have 255 bytes, code included. Some texts have a tighter limit of their
    // own: 20 for a nickname, 30 for a club name, 50 for a homepage and 200 for an introduction.
    // The list rows come mostly in pairs, the longest list that fits and one entry more. A buy
    // list, for example, has 10 bytes in front and 4 for each entry, so 61 entries give 254 and 62
    // would give 258.
    const std::vector<Boundary> cases = {
        {"chat line of 251 bytes", [](CGameSession& s) { return s.SendChat(0, k251.c_str()); }, 255},
        {"chat line of 252 bytes", [](CGameSession& s) { return s.SendChat(0, k252.c_str()); }, 0},
        {"missing chat line", [](CGameSession& s) { return s.SendChat(0, nullptr); }, 0},
        {"club text kind 4", [](CGameSession& s) { return s.SendClubTextRequest(8, 4); }, 0},
        {"empty chat line", [](CGameSession& s) { return s.SendChat(0, ""); }, 4},
        {"nickname of 20", [&](CGameSession& s) { return s.SendClubSetNick(1, "bo", text(20).c_str()); }, 27},
        {"nickname of 21", [&](CGameSession& s) { return s.SendClubSetNick(1, "bo", text(21).c_str()); }, 0},
        {"club name of 31",
         [&](CGameSession& s) { return s.SendClubCreate(1, 0, text(31).c_str(), 1, 2, "", ""); }, 0},
        {"club homepage of 51",
         [&](CGameSession& s) { return s.SendClubCreate(1, 0, "n", 1, 2, text(51).c_str(), ""); }, 0},
        {"club introduction of 201",
         [&](CGameSession& s) { return s.SendClubCreate(1, 0, "n", 1, 2, "", text(201).c_str()); }, 0},
        {"club texts each within, total over",
         [&](CGameSession& s) {
             // Each text is at its own limit, yet four leading bytes, the name with 31, two words
             // with 4, the homepage with 51 and the introduction with 201 make 291, so the total
             // has to be checked separately.
             return s.SendClubCreate(1, 0, text(30).c_str(), 1, 2, text(50).c_str(), text(200).c_str());
         },
         0},
        {"club create of 255 at version 251",
         [&](CGameSession& s) {
             // 4 + 31 + 4 + 51 + 165 = 255, the largest request that is still sent.
             return s.SendClubCreate(1, 0, text(30).c_str(), 1, 2, text(50).c_str(), text(164).c_str());
         },
         255},
        {"club create of 256 at version 251",
         [&](CGameSession& s) {
             // One character more makes 256. The introduction of 165 is well under its own limit
             // of 200, so this refusal comes from the total.
             return s.SendClubCreate(1, 0, text(30).c_str(), 1, 2, text(50).c_str(), text(165).c_str());
         },
         0},
        {"club notice total of 255",
         [&](CGameSession& s) { return s.SendClubSettings(1, 1, 2, text(50).c_str(), text(196).c_str()); },
         255},
        {"club notice total of 256",
         [&](CGameSession& s) { return s.SendClubSettings(1, 1, 2, text(50).c_str(), text(197).c_str()); },
         0},
        {"club join name of 51",
         [&](CGameSession& s) { return s.SendClubJoin(1, text(51).c_str(), "me", 4); }, 0},
        {"buy 61 entries", [](CGameSession& s) { return s.SendNpcBuy(1, 0, words.data(), words.data(), 61); },
         254},
        {"buy 62 entries", [](CGameSession& s) { return s.SendNpcBuy(1, 0, words.data(), words.data(), 62); },
         0},
        {"sell 61 entries",
         [](CGameSession& s) { return s.SendNpcSell(1, 0, words.data(), words.data(), 61); }, 254},
        {"sell 62 entries",
         [](CGameSession& s) { return s.SendNpcSell(1, 0, words.data(), words.data(), 62); }, 0},
        {"sell 65,537 entries",
         [](CGameSession& s) { return s.SendNpcSell(1, 0, words.data(), words.data(), 65537); }, 0},
        {"repair 81 entries",
         [](CGameSession& s) { return s.SendNpcRepair(1, 0, words.data(), bytes.data(), 81); }, 253},
        {"repair 82 entries",
         [](CGameSession& s) { return s.SendNpcRepair(1, 0, words.data(), bytes.data(), 82); }, 0},
        {"mix 82 entries",
         [](CGameSession& s) { return s.SendNpcMixCheck(1, bytes.data(), words.data(), 82); }, 254},
        {"mix 83 entries",
         [](CGameSession& s) { return s.SendNpcMixCheck(1, bytes.data(), words.data(), 83); }, 0},
        {"mix 256 entries (count byte would wrap)",
         [](CGameSession& s) { return s.SendNpcMixAdvice(1, bytes.data(), words.data(), 256); }, 0},
        {"store list 60 entries",
         [](CGameSession& s) { return s.SendNpcDeal(1, 5, words.data(), words.data(), 60); }, 253},
        {"store list 61 entries",
         [](CGameSession& s) { return s.SendNpcDeal(1, 5, words.data(), words.data(), 61); }, 0},
        {"store repair list 80 entries",
         [](CGameSession& s) { return s.SendNpcDealRepair(1, 5, words.data(), bytes.data(), 80); }, 253},
        {"store repair list 81 entries",
         [](CGameSession& s) { return s.SendNpcDealRepair(1, 5, words.data(), bytes.data(), 81); }, 0},
        {"own store 30 entries",
         [](CGameSession& s) {
             // Ten bytes come before the entries: code, sub-code, two for the text "s", four for
             // the number, then the kind and the count. An entry takes 2 + 2 + 4 = 8 bytes, so 30
             // of them end at 250.
             return s.SendMyStoreOpen("s", 1, 0, words.data(), words.data(), dwords.data(), 30);
         },
         250},
        {"own store 31 entries",
         [](CGameSession& s) {
             // The 31st entry would bring the request to 10 + 248 = 258 bytes.
             return s.SendMyStoreOpen("s", 1, 0, words.data(), words.data(), dwords.data(), 31);
         },
         0},
        {"destination 63 points", [](CGameSession& s) { return s.SendDestination(0, field.data(), 63); },
         255},
        {"destination 64 points", [](CGameSession& s) { return s.SendDestination(0, field.data(), 64); }, 0},
        {"controlled points 61",
         [](CGameSession& s) { return s.SendControlledCharPoints(1, 0, field.data(), 61); }, 252},
        {"controlled points 62",
         [](CGameSession& s) { return s.SendControlledCharPoints(1, 0, field.data(), 62); }, 0},
        {"event state 121 pairs",
         [](CGameSession& s) { return s.SendEventState(0, 1, 2, bytes.data(), 121); }, 254},
        {"event state 122 pairs",
         [](CGameSession& s) { return s.SendEventState(0, 1, 2, bytes.data(), 122); }, 0},
        {"event choice record of 188",
         [](CGameSession& s) { return s.SendEventSelection(1, 2, bytes.data(), 188); }, 200},
        {"options 126 pairs",
         [](CGameSession& s) { return s.SendOptionFlags(0, bytes.data(), bytes.data(), 126); }, 255},
        {"options 127 pairs",
         [](CGameSession& s) { return s.SendOptionFlags(0, bytes.data(), bytes.data(), 127); }, 0},
        {"account transfer 123 entries",
         [](CGameSession& s) { return s.SendAtsTransfer("a", 1, bytes.data(), bytes.data(), 123); }, 254},
        {"account transfer 124 entries",
         [](CGameSession& s) { return s.SendAtsTransfer("a", 1, bytes.data(), bytes.data(), 124); }, 0},
        {"skill payload of 252", [](CGameSession& s) { return s.SendUseSkill(1, 1, bytes.data(), 252); },
         255},
        {"skill payload of 253", [](CGameSession& s) { return s.SendUseSkill(1, 1, bytes.data(), 253); }, 0},
        {"missing list", [](CGameSession& s) { return s.SendNpcBuy(1, 0, nullptr, nullptr, 1); }, 0},
        {"missing payload", [](CGameSession& s) { return s.SendUseItem(1, nullptr, 4); }, 0},
        {"missing points", [](CGameSession& s) { return s.SendDestination(0, nullptr, 1); }, 0},
        {"fight club names over the total",
         [&](CGameSession& s) {
             // Static, so the text outlives the call and the five pointers below stay valid while
             // the request is built.
             static const std::string name = text(60);
             // Ten bytes come before the names, and each name takes 61 with its length byte: 10 +
             // 5 * 61 = 315. No single name is too long for a length byte; their sum is what gets
             // refused.
             const char* names[5] = {name.c_str(), name.c_str(), name.c_str(), name.c_str(), name.c_str()};
             return s.SendFightClubRequest(1, 1, names, 5);
         },
         0},
        {"fight club missing name",
         [](CGameSession& s) {
             // The null comes second, so a usable first name must not lead to a request with part
             // of the list.
             const char* names[2] = {"a", nullptr};
             return s.SendFightClubRequest(1, 1, names, 2);
         },
         0},
        {"cooking dish with its zero",
         [&](CGameSession& s) { return s.SendCookingCook(1, text(248).c_str(), 1); }, 255},
        {"cooking dish too long", [&](CGameSession& s) { return s.SendCookingCook(1, text(249).c_str(), 1); },
         0},
        {"text of 256 bytes", [&](CGameSession& s) { return s.SendPetName(text(256).c_str()); }, 0},
        {"account check of 253", [&](CGameSession& s) { return s.SendAccountCheck(text(253).c_str()); }, 255},
        {"missing name", [](CGameSession& s) { return s.SendTeamInvite(nullptr); }, 0},
        {"1:1 switch neither 0 nor 1", [](CGameSession& s) { return s.SendOneChatCommand(2, "x", 0); }, 0},
        {"1:1 unknown sub-code", [](CGameSession& s) { return s.SendOneChatCommand(4, "x", 0); }, 0},
        {"chat command kind 0 empty", [](CGameSession& s) { return s.SendChatCommand(0, "", 0); }, 0},
        {"chat command kind 3", [](CGameSession& s) { return s.SendChatCommand(3, "x", 1); }, 0},
        {"club member command without a name", [](CGameSession& s) { return s.SendClubCommand9(1, "", 1); },
         0},
        {"club join request without a name", [](CGameSession& s) { return s.SendClubJoinRequest(1, ""); }, 0},
        {"club notice without a text", [](CGameSession& s) { return s.SendClubNotice(1, 1, ""); }, 0},
    };
    // A row ends by flushing until the queue is empty, so the next one starts without the large
    // requests of earlier rows.
    for (const Boundary& boundary : cases) {
        SCOPED_TRACE(boundary.name);
        bool accepted = false;
        Bytes built = Built(boundary.call, &accepted);
        // The return value and the bytes are checked separately. Built returns no bytes for a
        // refused call, so the size comparison below fits both kinds of row, with 0 for a refusal.
        EXPECT_EQ(accepted, boundary.length != 0);
        EXPECT_EQ(built.size(), boundary.length);
        while (m_session.QueuedMessages() > 0) m_session.FlushSendBuffer();
    }
}

TEST_F(RequestsTest, ClubCreateOptionByteFromVersion191) {
    Ready();
    // The second argument, 2, is the option. At version 191 it is the fourth byte of the request;
    // at 190 it is left out and the club name follows the 1 directly.
    Call create = [](CGameSession& s) { return s.SendClubCreate(1, 2, "Owls", 10, 99, "w", "i"); };
    // The part that is the same for both versions, so the two expectations differ in the option
    // byte alone.
    const Bytes tail = T("Owls") + W(10) + W(99) + T("w") + T("i");
    // The lowest version with the byte, tested right beside 190. The version is changed between
    // calls on one connected session, so it has to be read when the request is built.
    g_config.m_clientVersion = 191;
    EXPECT_EQ(Built(create), (Bytes{61, 1, 1, 2} + tail));
    g_config.m_clientVersion = 190;
    EXPECT_EQ(Built(create), (Bytes{61, 1, 1} + tail));
    // At 190 the request is a byte shorter: 255 bytes that would be 256 at 191.
    const std::string name(30, 'n'), homepage(50, 'h'), introduction(165, 'i');
    // At 190 this makes 3 + 31 + 4 + 51 + 166 = 255 bytes, just within the limit. The strings are
    // locals, which the lambda captures by reference and uses for two calls while they are alive.
    Call full = [&](CGameSession& s) {
        return s.SendClubCreate(1, 2, name.c_str(), 1, 2, homepage.c_str(), introduction.c_str());
    };
    EXPECT_EQ(Built(full).size(), 255u);
    g_config.m_clientVersion = 191;
    // The same call is now refused, because the option byte makes it 256 bytes. The length check
    // therefore has to count what the version adds.
    EXPECT_TRUE(Built(full).empty());
}

TEST_F(RequestsTest, TimeEchoCarriesTheClockAtBuilding) {
    Ready();
    // Four different bytes, so the comparison shows the byte order of the clock field as well as
    // its value.
    m_clock.SetMilliseconds(0x01020304);
    // The value to echo comes first and the client's clock second, both with 32 bits, which makes
    // nine bytes with the code.
    EXPECT_EQ(Built([](CGameSession& s) { return s.SendTimeEcho(0xAABBCCDD); }),
              Bytes{117} + D(0xAABBCCDD) + D(0x01020304));
    // The clock now stands at 0x010206EC, so a value kept from the first request would show up in
    // the second.
    m_clock.Advance(1000);
    EXPECT_EQ(Built([](CGameSession& s) { return s.SendTimeEcho(7); }),
              Bytes{117} + D(7) + D(0x01020304 + 1000));
}

TEST_F(RequestsTest, LoginRequestStatesAndEmptyFields) {
    Ready();
    // The notice for a missing account takes its text from index 9 of text table 13, so the vector
    // needs ten entries for that index to exist.
    std::vector<std::string> loginTexts(10);
    loginTexts[9] = "Enter your account.";
    qmtest::ScopedTextTables texts({{13, loginTexts}});
    std::strcpy(m_session.m_account, "hero");
    // Ends the key at its first character, which makes the password empty while the account is
    // still present.
    m_session.m_loginKey[0] = 0;
    EXPECT_EQ(Built([](CGameSession& s) { return s.SendLoginRequest(1); }), Bytes{3} + T("hero") + Bytes{0})
        << "an empty password still sends its length byte";
    // A login that was sent moves the phase on and records code 3 as awaited. It also keeps copies
    // of the account and the password as they were sent, the empty password included.
    EXPECT_EQ(m_session.m_loginPhase, CGameSession::PHASE_LOGIN_SENT);
    EXPECT_EQ(m_session.m_pendingRequest, 3);
    EXPECT_STREQ(m_session.m_savedAccount, "hero");
    EXPECT_STREQ(m_session.m_savedPassword, "");
    // The expected text goes through the same code page conversion as the status text. Korean
    // letters that the current code page cannot hold are thus lost on both sides, and the
    // comparison does not depend on the system it runs on.
    EXPECT_EQ(plat::ToUtf8(ConnectStatusText), plat::ToUtf8(plat::FromUtf8("로그인 합니다.")));
    {
        // Shown in the user's code page: the Korean text on a Korean system.
        plat::ScopedCodePage korean(plat::CP_KOREAN);
        // Sent again, so that the status text is written anew under the Korean code page, where it
        // must come back without loss.
        m_session.SendLoginRequest(1);
        EXPECT_EQ(plat::ToUtf8(ConnectStatusText), "로그인 합니다.");
    }

    // Without an account, flag 1 posts the notice and sends nothing.
    m_session.m_account[0] = 0;
    // The logins above left 3 here. With -1 in its place, the check below can tell that a refused
    // login records nothing.
    m_session.m_pendingRequest = -1;
    EXPECT_TRUE(Built([](CGameSession& s) { return s.SendLoginRequest(1); }).empty());
    // The refusal reaches the user as a notice: one is pending, with the value 0 and the text from
    // the table, and the phase changes to PHASE_NOTICE.
    EXPECT_EQ(m_session.IsNoticePending(), 1);
    EXPECT_EQ(m_session.m_noticeValue, 0u);
    EXPECT_STREQ(m_session.m_noticeText, "Enter your account.");
    EXPECT_EQ(m_session.m_loginPhase, CGameSession::PHASE_NOTICE);
    EXPECT_EQ(m_session.m_pendingRequest, -1);
    // Flag 0 sends the empty account.
    std::strcpy(m_session.m_loginKey, "pw");
    // The 0 after the code is the length byte of the empty account, so the password still follows
    // in its usual place: {3, 0, 2, 'p', 'w'}.
    EXPECT_EQ(Built([](CGameSession& s) { return s.SendLoginRequest(0); }), (Bytes{3, 0} + T("pw")));
}

TEST_F(RequestsTest, CharacterRequestsAwaitTheirReply) {
    Ready();
    // An old notice, posted so that the check after the request can tell that sending it clears
    // what was pending.
    m_session.PostSessionNotice(1, 1, "old");
    ASSERT_TRUE(m_session.RequestCharCreate(2000001, "Mira"));
    EXPECT_EQ(m_session.IsNoticePending(), 0);
    // The kind is 1 after a creation and 2 after a deletion, next to the awaited codes 44 and 45.
    EXPECT_EQ(m_session.m_charRequestKind, 1);
    EXPECT_EQ(m_session.m_pendingRequest, 44);
    // The phase is already PHASE_NOTICE, although no notice is pending at this point.
    EXPECT_EQ(m_session.m_loginPhase, CGameSession::PHASE_NOTICE);
    ASSERT_TRUE(m_session.RequestCharDelete("Mira", nullptr));
    EXPECT_EQ(m_session.m_charRequestKind, 2);
    EXPECT_EQ(m_session.m_pendingRequest, 45);
    // Posted again, because the creation above has cleared the first one and the character
    // selection needs its own check.
    m_session.PostSessionNotice(1, 1, "old");
    ASSERT_TRUE(m_session.SendCharSelect("Mira"));
    EXPECT_EQ(m_session.IsNoticePending(), 0);
    // A name that cannot be sent leaves no reply awaited.
    m_session.m_pendingRequest = -1;
    // Longer than a one-byte length can state and longer than a whole request may be.
    const std::string tooLong(300, 'x');
    EXPECT_FALSE(m_session.RequestCharCreate(1, tooLong.c_str()));
    // The code may be recorded only once the request has been accepted; set any earlier, it would
    // remain here after the refusal.
    EXPECT_EQ(m_session.m_pendingRequest, -1);
}

TEST_F(RequestsTest, KeyAcknowledgementSwitchesToTheNextKey) {
    Ready();
    // The ticket says mask function 9, key length 2 and key "Nk", and the fields set below hold
    // the same values.
    const uint8_t ticket[] = {9, 2, 'N', 'k'};
    std::memcpy(m_session.m_ticket, ticket, sizeof(ticket));
    m_session.m_ticketLength = sizeof(ticket);
    m_session.m_nextMaskFunction = 9;
    m_session.m_nextKeyLength = 2;
    std::strcpy(m_session.m_nextKey, "Nk");
    ASSERT_TRUE(m_session.SendKeyAcknowledgement());
    // Queued behind the acknowledgement and before anything is flushed, to see which key ordinary
    // requests use from then on.
    ASSERT_TRUE(m_session.SendChat(0, "after"));
    // Two messages are waiting, and the buffer is flushed once for each.
    m_session.FlushSendBuffer();
    m_session.FlushSendBuffer();
    // The server's cipher gets the next mask function and key before it decodes anything and then
    // has to read both messages. The acknowledgement itself thus goes out under the new key; a
    // client that switched one message later would fail at the first one.
    ASSERT_TRUE(m_serverCipher.BuildMaskTable(9));
    ASSERT_TRUE(m_serverCipher.SetCipherKey("Nk"));
    EXPECT_EQ(ServerDecode(PeerReceived()),
              (std::vector<Bytes>{Bytes{16, 9, 2, 'N', 'k'}, Bytes{14, 0} + Z("after")}));
}

TEST_F(RequestsTest, WorldEntryWritesTheLastMatchingLoginServer) {
    Ready();
    qmtest::TempDir folder;
    // The login server file is expected in the working folder, so the test moves into an empty
    // one. The scope is declared after the folder and therefore ends before it.
    qmtest::ScopedWorkingFolder inFolder(folder.Path());
    auto entry = [](uint8_t world, uint32_t address, uint16_t port) {
        CServerListEntry e;
        e.worldId = world;
        e.address = address;
        e.port = port;
        return e;
    };
    // World 2 stands in the list twice, between entries of other worlds. The second match has to
    // win, so neither stopping at the first match nor taking the end of the list would pass.
    m_session.m_serverList = {entry(1, 0x11111111, 1000), entry(2, 0x0100007F, 40000),
                              entry(2, 0x0A0B0C0D, 0x1234), entry(3, 0x22222222, 3000)};
    ASSERT_TRUE(m_session.SendWorldEntry(2));
    // 87 is also the code of the world list request; the byte after it, 0 here and 1 there, tells
    // the two apart.
    EXPECT_EQ(m_session.m_pendingRequest, 87);
    EXPECT_EQ(m_session.m_chosenWorld, 2);
    // The entry found becomes the current login server, in the configuration here and in the file
    // checked below.
    EXPECT_EQ(g_config.m_serverAddress, 0x0A0B0C0Du);
    EXPECT_EQ(g_config.m_serverPort, 0x1234);
    std::vector<uint8_t> file;
    ASSERT_TRUE(plat::ReadWholeFile(LOGIN_SERVER_FILE, file));
    // The file holds its numbers low byte first, unlike the requests: the address as 0D 0C 0B 0A,
    // then the port as 34 12. These six bytes are its entire content.
    EXPECT_EQ(file, (Bytes{0x0D, 0x0C, 0x0B, 0x0A, 0x34, 0x12}));
    EXPECT_EQ(folder.List(), (std::vector<std::string>{"LoginServerInfo.DAT"})) << "no temporary file left";

    // A world without an entry is still asked for; the file stays as it was.
    ASSERT_TRUE(m_session.SendWorldEntry(9));
    // Index 1, because the request for world 2 has not been flushed and still stands at 0.
    EXPECT_EQ(m_session.QueuedMessage(1), (Bytes{87, 0, 9}));
    EXPECT_EQ(g_config.m_serverAddress, 0x0A0B0C0Du) << "the login server is unchanged";
    ASSERT_TRUE(plat::ReadWholeFile(LOGIN_SERVER_FILE, file));
    EXPECT_EQ(file, (Bytes{0x0D, 0x0C, 0x0B, 0x0A, 0x34, 0x12}));
}

TEST_F(RequestsTest, WorldEntryWithoutAMatchCreatesNoFile) {
    Ready();
    // A value that is easy to recognise, to show that the configured server is left alone when the
    // world has no entry.
    g_config.m_serverAddress = 5;
    qmtest::TempDir folder;
    qmtest::ScopedWorkingFolder inFolder(folder.Path());
    // The test fills in no server list, so world 4 cannot be found. The request still goes out,
    // and no file with an empty address may appear.
    ASSERT_TRUE(m_session.SendWorldEntry(4));
    EXPECT_TRUE(folder.List().empty());
    EXPECT_EQ(g_config.m_serverAddress, 5u);
}

TEST_F(RequestsTest, WorldEntryStillGoesOutWhenTheFileCannotBeWritten) {
    Ready();
    qmtest::TempDir folder;
    qmtest::ScopedWorkingFolder inFolder(folder.Path());
    // A folder that bears the file's name keeps the file from being written whatever rights the
    // user has, so the test also works for root.
    ASSERT_TRUE(plat::CreateDirectories(folder.Path() + "/LoginServerInfo.DAT"));
    CServerListEntry entry;
    entry.worldId = 1;
    entry.address = 0x0100007F;
    entry.port = 40001;
    m_session.m_serverList = {entry};
    ASSERT_TRUE(m_session.SendWorldEntry(1));
    // The request does not depend on the file: a failed write must neither stop it nor change its
    // bytes.
    EXPECT_EQ(m_session.QueuedMessage(0), (Bytes{87, 0, 1}));
    // The configuration takes over the new server even though it could not be saved, so the
    // running client uses it all the same.
    EXPECT_EQ(g_config.m_serverPort, 40001);
    EXPECT_TRUE(plat::DirectoryExists(folder.Path() + "/LoginServerInfo.DAT")) << "what stood there is kept";
    EXPECT_EQ(folder.List(), (std::vector<std::string>{"LoginServerInfo.DAT"})) << "no temporary file left";
}

TEST(PacketWriterText, TextsAreRefusedNotCut) {
    CPacketWriter fits(1);
    // Both texts are exactly as long as their limits, 3 and 2. The limit of PutTextWithZero leaves
    // out the closing zero, but the length byte counts it, so "de" becomes 3, d, e, 0.
    fits.PutText("abc", 3).PutTextWithZero("de", 2);
    EXPECT_FALSE(fits.Failed());
    EXPECT_EQ(Bytes(fits.Data(), fits.Data() + fits.Length()), (Bytes{1, 3, 'a', 'b', 'c', 3, 'd', 'e', 0}));

    CPacketWriter over(1);
    // Four characters against a limit of 3. The length stays at 1, the request code alone, so no
    // stray length byte is left behind either.
    over.PutText("abcd", 3);
    EXPECT_TRUE(over.Failed());
    EXPECT_EQ(over.Length(), 1u) << "nothing of the text is written";

    // A double-byte text is never split: it is refused whole.
    plat::ScopedCodePage japanese(plat::CP_SHIFT_JIS);
    // The text is "a" and one double-byte character, three bytes in all. Cutting it at the limit
    // of 2 would leave the lead byte 0x82 without its second half.
    CPacketWriter dbcs(1);
    dbcs.PutText("a\x82\xa0", 2);
    EXPECT_TRUE(dbcs.Failed());

    // The arrays are woven together entry by entry, each element in the width of its type and high
    // byte first: 1, 0x0304 and 7 become 1 3 4 0 0 0 7. An entry takes 1 + 2 + 4 = 7 bytes, so two
    // of them and the code make 15.
    CPacketWriter entries(1);
    const uint8_t a[] = {1, 2};
    const uint16_t b[] = {0x0304, 0x0506};
    const uint32_t c[] = {7, 8};
    entries.PutEntries(2, a, b, c);
    EXPECT_EQ(Bytes(entries.Data(), entries.Data() + entries.Length()),
              (Bytes{1, 1, 3, 4, 0, 0, 0, 7, 2, 5, 6, 0, 0, 0, 8}));
    CPacketWriter missing(1);
    // One null array beside a valid one is enough to fail the writer. The cast gives the null
    // pointer an element type, which a bare nullptr does not have.
    missing.PutEntries(1, a, static_cast<const uint16_t*>(nullptr));
    EXPECT_TRUE(missing.Failed());
}

}  // namespace
