// Server messages through the running program: in the sample field, the
// local server sends a sample of each code below over the wire; the real
// handler reads it and hands its record to the real receivers (the
// character manager, the characters' controllers, the map, the chat
// window, the party list, the minimap), and the test names the effect it
// sees. No receiver may let a record go unread on the way. Every code of
// the handler table has a case here, is met on the way in, or is listed
// with the reason it has no case.
#include "tests/app/message_chain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/message.h"
#include "data/item_object.h"
#include "data/premium_item_mgr.h"
#include "data/slot_object_mgr.h"
#include "net/game_session.h"
#include "net/handlers/account_handlers.h"
#include "net/handlers/appearance_messages.h"
#include "net/handlers/char_handlers.h"
#include "net/handlers/chat_messages.h"
#include "net/handlers/combat_handlers.h"
#include "net/handlers/inline_messages.h"
#include "net/handlers/item_messages.h"
#include "net/handlers/play_messages.h"
#include "net/packet_writer.h"
#include "platform/audio.h"
#include "scenes/game_windows.h"
#include "ui/window_mgr.h"
#include "windows/community/fight_club_windows.h"
#include "windows/play/chat_window.h"
#include "windows/play/combo_timer_window.h"
#include "windows/play/minimap_window.h"
#include "windows/play/system_window.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_events.h"
#include "world/map/game_time.h"
#include "world/map/map.h"

namespace {

using namespace chain;

// The sounds played stay in their slots (the test's audio renders only when
// told), for the cases to find.
class MessageChainTest : public FieldProgramTest {
protected:
    plat::ScopedAudio m_audio{std::make_unique<plat::RecordingAudio>()};
};

// The cases that open the run.
std::vector<ChainCase> OpeningCases(ChainState& s) {
    return {
        {4, "the player stands on the tile", [] { return WritePlayerPosition(13, 12); },
         [] { return TileOf(PlayerId()) == std::make_pair(13, 12); }},
        {8, "the status block's life",
         [] {
             CStatusBlockFields block;
             block.m_flags = 0x02;
             block.m_group02[0] = 99;
             block.m_group02[1] = 200;
             return WriteStatusBlock(block);
         },
         [] { return PlayerData()->m_values[VALUE_ENERGY] == 99; }},
        {11, "the player's second hundred value",
         [] { return CMessageWriter(11).PutByte(0).PutWord(55).Take(); },
         [] { return PlayerData()->m_values[VALUE_HUNDRED_B] == 55; }},
        {16, "the item mode byte (record 48)", [] { return CMessageWriter(16).PutByte(7).Take(); },
         [] { return PlayerData()->m_itemMode == 7; }},
        // The player, who stands still (a walker's steps turn it again).
        {17, "the player faces direction 6",
         [] { return CMessageWriter(17).PutDword(PlayerId()).PutByte(3).Take(); },
         [] { return Player()->m_direction == 6; }, [] { Player()->SetDirection(0); }},
        {18, "the item pair's value (record 45) on the named character",
         [] { return CMessageWriter(18).PutDword(PlayerId()).PutDword(4242).Take(); },
         [] { return PlayerData()->m_itemPairValue == 4242; }},
        {40, "list A (record 42)", [] { return CMessageWriter(40).PutByte(1).PutByte(1).PutDword(5).Take(); },
         [] { return PlayerData()->m_listA == std::vector<uint32_t>{5}; }},
        // The player's timer keeps it from chatting while it runs; its first
        // half second is the combo window, whose marker runs along the combo
        // timer's bar.
        {43, "the player's timer (record 25): the player may not chat, and the combo timer's marker runs",
         [] { return CMessageWriter(43).PutByte(0).PutDword(PlayerId()).PutDword(5).Take(); },
         [] {
             auto* combo = FindWindow<CComboTimerWindow>(gamewin::kComboTimer);
             return !Player()->GetController()->CanChat() && PlayerData()->m_timerDuration == 5000 && combo &&
                    combo->MarkerX(PlayerData()->m_timerStart + 250) > 4;
         }},
        {44, "a status for the player's icons (record 36)",
         [] {
             return CMessageWriter(44)
                 .PutDword(PlayerId())
                 .PutDword(1)
                 .PutByte(0)
                 .PutDword(77)
                 .PutText("")
                 .PutDword(0)
                 .PutDword(0)
                 .Take();
         },
         [] {
             const auto& list = PlayerData()->m_buffs[0];
             return std::find(list.begin(), list.end(), 77u) != list.end();
         }},
        {45, "the status leaves the lists (record 37)",
         [] { return CMessageWriter(45).PutDword(PlayerId()).PutDword(77).PutDword(0).Take(); },
         [] { return PlayerData()->m_buffs[0].empty(); }},
        // The player again: the walkers' own moves set their speeds anew.
        {69, "the player's run switch and speed",
         [] { return CMessageWriter(69).PutDword(PlayerId()).PutByte(0x85).Take(); },
         [] {
             return PlayerData()->m_runSwitch == 1 && PlayerData()->m_curSpeed > 0.0049f &&
                    PlayerData()->m_curSpeed < 0.0051f;
         },
         [] { PlayerData()->m_runSwitch = 0; }},
        {98, "a learned skill (record 32)",
         [] {
             return CMessageWriter(98).PutByte(1).PutByte(2).PutDword(3000005).PutByte(1).PutByte(0).Take();
         },
         [] { return PlayerData()->HasSkill(5); }},
        {32, "the game's time of day for the clock (map record 84)",
         [] { return CMessageWriter(32).PutByte(14).PutByte(25).PutByte(0).Take(); },
         [] { return GameHour == 14 && GameMinute == 25.0f && GameTimeStamp != 0; }},
        {108, "the map's field value", [] { return CMessageWriter(108).PutWord(7).Take(); },
         [] { return g_pMap->m_fieldValue == 7; }},
        {110, "the first skill group (record 19)",
         [] {
             CMessageWriter m(110);
             m.PutByte(0).PutByte(1).PutByte(16).PutDword(3000006).PutDword(0);
             m.PutByte(1).PutByte(0).PutDword(0).PutByte(2).PutByte(0).PutDword(0);
             return m.Take();
         },
         [] { return PlayerData()->m_skillGroups[0].m_rows[0] == 6; }},
        {114, "a combo value from the combo list (record 41)",
         [] {
             return CMessageWriter(114)
                 .PutByte(1)
                 .PutByte(4)
                 .PutDword(PlayerId())
                 .PutByte(1)
                 .PutDword(1)
                 .PutDword(77)
                 .Take();
         },
         [] { return PlayerData()->m_comboValues[1] == 77; }},
        // Nothing of the program reads the three bytes: the record only reaches them.
        {114, "three bytes on the player's controller (form 2, record 39)",
         [] { return CMessageWriter(114).PutByte(2).PutByte(4).PutByte(5).PutByte(6).Take(); },
         [] {
             const uint8_t* flags = Player()->GetController()->m_flags;
             return flags[0] == 4 && flags[1] == 5 && flags[2] == 6;
         }},
        {120, "the slime's hit on the player: its hit reaction (record 38)",
         [] { return WriteHitResult(PlayerId(), 9, 1, 0, kSlimeId); },
         [&s] { return Hits(PlayerId()) > s.playerHits; }, [&s] { s.playerHits = Hits(PlayerId()); }},
        {120, "a hit without a value: the slime's second hit reaction",
         [] { return WriteHitResult(kSlimeId, 0, 0, 1, PlayerId()); },
         [&s] { return Hits(kSlimeId) > s.slimeHits; }, [&s] { s.slimeHits = Hits(kSlimeId); }},
        {121, "the flag ends the player's channel (record 21)",
         [] { return CMessageWriter(121).PutByte(1).Take(); }, [] { return PlayerData()->m_channel == -1; },
         [] { PlayerData()->m_channel = 3; }},
        {10, "a notice line in the chat window", [] { return WriteChatLine(3, 0, "The chain holds."); },
         [] {
             auto* chat = FindWindow<CChatWindow>(CHAT_WINDOW_NAME);
             return chat && chat->LineCount() > 0 &&
                    std::string(chat->Line(chat->LineCount() - 1).text) == "The chain holds.";
         }},
        // The party list behind the team window: a member on the field, then
        // the member's new tile.
        {58, "a member on the field joins the party list (form 5)", [] { return PartyMember(5, 10); },
         [] { return MemberX("Bram") == 10; }},
        {58, "the member's new tile (form 7)", [] { return PartyMember(7, 11); },
         [] { return MemberX("Bram") == 11; }},
        {67, "a club mark becomes the minimap's participant (sub-code 23)",
         [] {
             return CMessageWriter(67)
                 .PutByte(23)
                 .PutByte(0)
                 .PutByte(1)
                 .PutByte(0)
                 .PutText("Ann")
                 .PutByte(1)
                 .PutByte(0)
                 .PutWord(40)
                 .PutWord(44)
                 .Take();
         },
         [] {
             auto* minimap = FindWindow<CMinimapWindow>("MINIMAP_WINDOW");
             if (!minimap || minimap->GetParticipants().size() != 1) return false;
             const CMinimapWindow::Participant& p = minimap->GetParticipants()[0];
             return std::string(p.name) == "Ann" && p.type == 1 && p.x == 40 && p.y == 44;
         }},
        {13, "a spoken line in the chat window",
         [] { return WriteChatSpeech(1, 3, "Spoken along the chain."); },
         [] { return LastChatLine().find("Spoken along the chain.") != std::string::npos; }},
        {113, "the channel's fixed line in the chat window", [] { return WriteChannelLine(0, 0, "", ""); },
         [&s] { return ChatLines() > s.chatLines; }, [&s] { s.chatLines = ChatLines(); }},
        {87, "the slime's sign (record 114)", [] { return WriteCharSign(kSlimeId, "Brave"); },
         [] { return Slime() && std::string(Slime()->m_signText) == "Brave"; }},
        {99, "the learned skill is forgotten (record 100)",
         [] { return CMessageWriter(99).PutByte(0).PutByte(2).Take(); },
         [] { return !PlayerData()->HasSkill(5); }},
        {72, "the player's pending skill is cancelled",
         [] { return CMessageWriter(72).PutDword(PlayerId()).Take(); },
         [] { return Player()->GetController()->m_pendingSkill == 0; },
         [] { Player()->GetController()->m_pendingSkill = 9; }},
        {102, "the time echo goes back to the server (request 117)", [] { return WriteTimeEcho(4711); },
         [&s] { return s.Logged("<- 117") > s.echoes; }, [&s] { s.echoes = s.Logged("<- 117"); }},
        {103, "the answer goes back to the server (request 118)", [] { return WriteRequest118(); },
         [&s] { return s.Logged("<- 118") > s.echoes; }, [&s] { s.echoes = s.Logged("<- 118"); }},
        {104, "the new-account page is kept (sub-code 2)",
         [] {
             const std::string page = "https://example.org/new";
             CMessageWriter m(104);
             m.PutByte(2)
                 .PutByte(uint8_t(page.size()))
                 .PutBytes(reinterpret_cast<const uint8_t*>(page.data()), page.size());
             return m.Take();
         },
         [] { return std::string(GameSession().m_newAccountPage) == "https://example.org/new"; }},
        {93, "the fourth option switch",
         [] { return CMessageWriter(93).PutByte(1).PutByte(4).PutByte(1).Take(); },
         [] { return g_options.GetByte(OPTION_SWITCH_4) == 1; },
         [] { g_options.SetByte(OPTION_SWITCH_4, 0); }},
        // Shown through animations the demo data does not have: the record is
        // read (the unread report stays quiet) and nothing more can be seen.
        {105, "an emoticon over the slime (record 29; no emote animation on the demo data)",
         [] { return WriteEmoticon(kSlimeId, 0, 1); }, nullptr},
        {112, "a value reaction over the player (record 24; no emote animation on the demo data)",
         [] { return CMessageWriter(112).PutByte(0).PutDword(PlayerId()).PutDword(50).Take(); }, nullptr},
        {112, "a value reaction's text in the chat window (form 1, record 24)",
         [] {
             return CMessageWriter(112)
                 .PutByte(1)
                 .PutDword(PlayerId())
                 .PutDword(0)
                 .PutText("Well struck.")
                 .Take();
         },
         [] { return LastChatLine().find("Well struck.") != std::string::npos; }},
        {83, "the spark on the player (no spark animation on the demo data)",
         [] { return CMessageWriter(83).PutDword(PlayerId()).PutByte(84).PutDword(0).Take(); }, nullptr},
        {71, "the slime follows the player (form 1, record 74)",
         [] { return CMessageWriter(71).PutByte(1).PutDword(PlayerId()).PutDword(kSlimeId).Take(); },
         [] {
             return Slime() && Slime()->GetData()->m_followFlags[0] == 1 &&
                    Slime()->GetController()->m_followSource == PlayerId();
         }},
        {71, "the slime stops following (form 0, record 75)",
         [] {
             return CMessageWriter(71).PutByte(0).PutDword(kSlimeId).PutWord(0).PutWord(0).PutByte(0).Take();
         },
         [] { return Slime() && Slime()->GetData()->m_followFlags[0] == 0; }},
        // The bag: an item of the kind the player holds, in the first empty slot.
        {15, "an item in the player's bag (record 47)",
         [&s] { return WriteInventoryItem(uint8_t(s.bagSlot), s.itemId, 0, "Copy", 1); },
         [&s] {
             CItemObject* item = Bag() ? Bag()->GetSlot(s.bagSlot) : nullptr;
             return item && item->GetItemId() == s.itemId;
         },
         [&s] {
             for (int n = 0; n < 40 && Bag(); ++n) {
                 CItemObject* item = Bag()->GetSlot(n);
                 if (item && !s.itemId) s.itemId = item->GetItemId();
                 if (!item && s.bagSlot < 0 && n > 0) s.bagSlot = n;
             }
         }},
        {51, "a character enters the view (record 56)",
         [] {
             CCharCreateFields fields;
             fields.m_charId = kVisitorId;
             fields.m_resourceId = Player()->GetResourceId();
             fields.m_tileX = 12;
             fields.m_tileY = 14;
             std::snprintf(fields.m_name, sizeof fields.m_name, "%s", "Visitor");
             return WriteCharAppears(fields);
         },
         [] { return g_pCharMgr->GetChar(kVisitorId) != nullptr; }},
        {95, "the timed pair lets the visitor go (record 61)",
         [] { return CMessageWriter(95).PutDword(0).PutDword(kVisitorId).Take(); },
         [] { return g_pCharMgr->GetChar(kVisitorId) == nullptr; }},
        {38, "a premium notice joins its list (form 0)",
         [] {
             return CMessageWriter(38)
                 .PutByte(0)
                 .PutByte(1)
                 .PutDword(1)
                 .PutDword(2)
                 .PutText("3000005")
                 .PutWord(1)
                 .PutWord(1)
                 .PutByte(0)
                 .Take();
         },
         [] { return g_pPremiumItemNotifyMgr && g_pPremiumItemNotifyMgr->GetEntryCount(0) > 0; }},
    };
}

// The cases that close the run: the keeper leaves, the player is ordered
// and falls.
std::vector<ChainCase> ClosingCases() {
    return {
        {14, "the keeper leaves the field", [] { return WriteObjectLeaves(kKeeperId); },
         [] { return g_pCharMgr->GetChar(kKeeperId) == nullptr; }},
        // The player again, ordered to the tile it stands on.
        {100, "a move order's run switch and speed on the player",
         [] {
             const auto [x, y] = TileOf(PlayerId());
             return CMessageWriter(100)
                 .PutDword(PlayerId())
                 .PutByte(1)
                 .PutByte(7)
                 .PutByte(1)
                 .PutWord(uint16_t(x))
                 .PutWord(uint16_t(y))
                 .Take();
         },
         [] {
             return PlayerData()->m_runSwitch == 1 && PlayerData()->m_curSpeed > 0.0069f &&
                    PlayerData()->m_curSpeed < 0.0071f;
         },
         [] {
             PlayerData()->m_runSwitch = 0;
             PlayerData()->m_curSpeed = 0;
         }},
        // Last: the player falls, and the system window offers the way back.
        {109, "game over: the player falls dead (record 62), the system window in game-over mode",
         [] { return CMessageWriter(109).PutByte(0).Take(); },
         [] {
             auto* system = dynamic_cast<CSystemWindow*>(g_pWindowMgr->FindWindowByName(SYSTEM_WINDOW_NAME));
             return PlayerData()->m_motion == MOTION_DEAD && system && system->IsGameOverMode();
         }},
    };
}

// Every case, in the order the run sends them.
std::vector<ChainCase> ChainCases(ChainState& s) {
    std::vector<ChainCase> all;
    for (auto list : {OpeningCases(s), CharacterChainCases(s), WorldChainCases(s), ItemWindowChainCases(s),
                      CommunityChainCases(s), SceneChainCases(s), ClosingCases()})
        std::move(list.begin(), list.end(), std::back_inserter(all));
    return all;
}

// A code of the handler table met outside the cases, and why.
struct ListedCode {
    uint8_t code;
    const char* why;
};

// Codes the local server sends on the way into the field: the field is
// reached only through their receivers, and the server's log shows each sent.
const std::vector<ListedCode> kWayIn = {
    {0, "the cipher keys every later message is read with"},
    {2, "the log-in reply that asks for the character list"},
    {3, "the move to the game server"},
    {5, "the user's own character on the field"},
    {7, "the walkers in view"},
    {21, "the map the field stands on"},
    {86, "the world list the first Enter chooses from"},
    {96, "the terms the second Enter agrees to"},
    {107, "the character list the last Enter chooses from"},
};

// Codes of the handler table without a case here, each with the reason.
const std::vector<ListedCode> kUnbound = {
    // Its handler only re-arms the connection's writes: nothing to see.
    {1, "no effect; the local server goes from the log-in reply to the character list without it"},
};

// The codes with a case, a way in or a reason (the table's codes, each once).
std::vector<int> ListedCodes(const std::vector<ChainCase>& cases) {
    std::vector<int> codes;
    for (const ChainCase& c : cases)
        if (std::find(codes.begin(), codes.end(), c.code) == codes.end()) codes.push_back(c.code);
    for (const ListedCode& w : kWayIn) codes.push_back(w.code);
    for (const ListedCode& u : kUnbound) codes.push_back(u.code);
    std::sort(codes.begin(), codes.end());
    return codes;
}

// A code added to the handler table needs a case here, a way in or a reason;
// a code listed twice, or one the table does not install, is a fault of the list.
TEST(MessageChainTable, EveryInstalledCodeHasACaseOrAReason) {
    ChainState state;
    const std::vector<int> listed = ListedCodes(ChainCases(state));
    std::vector<int> installed;
    for (int code = 0; code <= MAX_SERVER_CODE; ++code)
        if (GameSession().HasPacketHandler(uint8_t(code))) installed.push_back(code);
    std::vector<int> unlisted, stray;
    std::set_difference(installed.begin(), installed.end(), listed.begin(), listed.end(),
                        std::back_inserter(unlisted));
    std::set_difference(listed.begin(), listed.end(), installed.begin(), installed.end(),
                        std::back_inserter(stray));
    EXPECT_EQ(unlisted, std::vector<int>{}) << "installed codes without a case, a way in or a reason";
    EXPECT_EQ(stray, std::vector<int>{}) << "codes listed twice or not installed";
}

TEST_F(MessageChainTest, EachCodesRecordReachesItsReceiverInTheRunningProgram) {
    ChainState state;
    state.server = &m_server;
    const std::vector<ChainCase> cases = ChainCases(state);
    const size_t unreadBefore = UnreadRecordReports().size();
    std::vector<std::string> seen;
    size_t at = 0;
    int waited = 0;
    bool settled = false;
    WallLimit limit;  // a case's record, from the server's thread
    bool sent = false, meleeSent = false, meleeDone = false, meleeSeen = false;
    // The case's effect was there before its message went out: it proves nothing.
    bool early = false;
    uint32_t meleeHitsBefore = 0;
    EXPECT_EQ(Run(
                  [&] {
                      // The keeper leaves on the way: the field is looked for only at the start.
                      // The server's greeting and the Keeper's welcome are over.
                      if (!settled) {
                          settled = InField() && FieldNotSettled().empty();
                          if (!settled) return false;
                      }
                      // First the melee hit, the program's own record (13): the
                      // slime, aiming at the player, strikes it.
                      if (!meleeSent) {
                          CChar* slime = g_pCharMgr->GetChar(kSlimeId);
                          if (!slime) return true;
                          slime->GetController()->m_target = PlayerId();
                          meleeHitsBefore = Hits(PlayerId());
                          g_pCharMgr->PostRecord(
                              std::make_unique<CCharValueMsg>(CHAR_EVENT_MELEE_HIT, kSlimeId), 0);
                          meleeSent = true;
                          waited = 0;
                          return false;
                      }
                      if (!meleeDone) {
                          meleeSeen = Hits(PlayerId()) > meleeHitsBefore &&
                                      g_pCharMgr->GetChar(kSlimeId)->GetController()->m_target == 0;
                          meleeDone = meleeSeen || ++waited > 90;
                          return false;
                      }
                      if (at >= cases.size()) return true;
                      const ChainCase& c = cases[at];
                      if (!sent) {
                          if (c.prepare) c.prepare();
                          early = c.seen && c.seen();
                          m_server->SendToField(c.body());
                          sent = true;
                          waited = 0;
                          limit.Restart();
                          return false;
                      }
                      // A case with nothing to see is given a few frames for its record.
                      const bool there = c.seen ? c.seen() : ++waited > 3;
                      if (!there && (!c.seen || !limit.Passed())) return false;
                      seen.push_back(std::to_string(c.code) + ": " + c.effect +
                                     (early   ? " NOT SEEN: there before the message went out"
                                      : there ? ""
                                              : " NOT SEEN"));
                      ++at;
                      sent = false;
                      return false;
                  },
                  30000),
              EXIT_NORMAL);
    EXPECT_EQ(seen.size(), cases.size());
    for (const std::string& line : seen) EXPECT_EQ(line.find("NOT SEEN"), std::string::npos) << line;
    // The way in: each of its codes went out from the server.
    const std::vector<std::string> log = m_server->LogLines();
    for (const ListedCode& w : kWayIn) {
        const std::string out = "-> " + std::to_string(w.code);
        const bool there = std::any_of(log.begin(), log.end(), [&](const std::string& line) {
            const size_t found = line.find(out);
            return found != std::string::npos &&
                   (found + out.size() == line.size() || line[found + out.size()] == '/');
        });
        EXPECT_TRUE(there) << int(w.code) << ": " << w.why;
    }
    EXPECT_TRUE(meleeSeen) << "13: the melee hit: the target's hit reaction, the aim cleared";
    const std::vector<std::string>& unread = UnreadRecordReports();
    EXPECT_EQ(unread.size(), unreadBefore) << (unread.empty() ? "" : unread.back());
}

}  // namespace
