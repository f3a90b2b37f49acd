/*
 * Exercises the character manager through a fixture that owns it (m_mgr) and keeps records of the
 * message boxes, sounds and status effects it causes. A typical test creates characters with Make
 * or MakePlayer, changes them or calls one manager operation, then compares look-ups, counts and
 * those records with what is expected. Many expectations rest on one rule: the manager's list runs
 * from the newest character to the oldest. Globals such as g_options, g_pInputMgr, g_pRenderQueue
 * and the two velocities outlive a single check, so tests that change them put them back, and
 * pointers to local objects are cleared or replaced before those objects go.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "anim/render_queue.h"
#include "core/config.h"
#include "core/input_mgr.h"
#include "data/game_hooks.h"
#include "data/text_tables.h"
#include "tests/support/temp_dir.h"
#include "tests/world/chars/char_fixture.h"
#include "tests/world/flood_check.h"

using namespace chartest;

namespace {

// A drawn box of w x h whose anchor is its bottom centre.
class CharMgrTest : public CharFixture {};

TEST_F(CharMgrTest, StatusBitsAndBadIds) {
    struct Case {
        int32_t id;
        int word;
        uint32_t bit;
    };
    // Status ids count from 1 and fill 32-bit words from the lowest bit: the word is (id - 1) / 32
    // and the bit (id - 1) % 32. The cases sit on the word borders: 32 is the top bit of word 0,
    // 33 the lowest bit of word 1, and 128 the top bit of word 3.
    for (const Case& c : {Case{1, 0, 1u}, Case{32, 0, 1u << 31}, Case{33, 1, 1u}, Case{128, 3, 1u << 31}}) {
        SCOPED_TRACE(c.id);
        uint32_t words[4] = {};
        words[c.word] = c.bit;
        EXPECT_TRUE(CCharMgr::CheckCharStatus(words, c.id));
        // The inverted word sets the 31 neighbouring bits and leaves out only the one asked for,
        // so a check that is off by one bit would answer true here.
        words[c.word] = ~c.bit;
        EXPECT_FALSE(CCharMgr::CheckCharStatus(words, c.id));
    }
    const uint32_t all[4] = {~0u, ~0u, ~0u, ~0u};
    // With all 128 bits set, a false answer can only come from the range check on the id. These
    // are the values just outside 1..128, and a negative one.
    for (int32_t id : {0, 129, -1}) {
        const size_t before = BoxTexts().size();
        EXPECT_FALSE(CheckCharStatus(all, id));
        ASSERT_EQ(BoxTexts().size(), before + 1);
        EXPECT_EQ(BoxTexts().back(), "CCharMgr::CheckCharStatus, Status ID Error : " + std::to_string(id));
    }
}

TEST_F(CharMgrTest, Statuses103And104ReplaceTheFirstEffect) {
    CChar* c = Make(CHAR_KIND_MONSTER, 50);
    ASSERT_TRUE(c);
    uint32_t words[4] = {0, 0, 0, (1u << 6) | (1u << 7)};  // 103 and 104
    // Status 103 alone first adds 4120 under key 255. Status 104 then adds 4448 under 254, removes
    // the 255 entry and adds 4448 there as well. The final map no longer shows 4120, which is why
    // the log is compared too: it proves the order of add, add, remove, add.
    m_mgr->ApplyStatusChange(words, c, 0);
    FakeEffectList* list = Effects(c);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->effects.at({254, 0}), (std::vector<int32_t>{2, 4448, 0, 2}));
    EXPECT_EQ(list->effects.at({255, 0}), (std::vector<int32_t>{1, 4448, 1, 2}));
    EXPECT_EQ(list->log,
              (std::vector<std::string>{"add 255 4120", "add 254 4448", "remove 255", "add 255 4448"}));
    // Words without any status must take away both entries that status 104 left, 254 as well as
    // 255.
    const uint32_t none[4] = {};
    m_mgr->ApplyStatusChange(none, c, 0);
    EXPECT_TRUE(list->effects.empty());
}

TEST_F(CharMgrTest, Status49StartsAndEndsTheDeath) {
    CChar* player = MakePlayer();
    ASSERT_TRUE(player);
    CCharData* data = player->GetData();
    // Never had it: nothing happens for status 49.
    const uint32_t none[4] = {};
    m_mgr->ApplyStatusChange(none, player, 0);
    EXPECT_EQ(player->m_fadeOn, 0);
    // 49 - 1 = 48 = 32 + 16, hence bit 16 of word 1.
    uint32_t dead[4] = {0, 1u << 16, 0, 0};  // status 49
    m_mgr->ApplyStatusChange(dead, player, 30);
    // The test stores the new words in the character itself. The last call below then meets an
    // m_status that still holds 49 and ends the death, whereas the first call, with the same zero
    // words, met none and left the fade alone.
    std::copy(dead, dead + 4, data->m_status);
    EXPECT_EQ(player->m_fadeOn, 1);
    EXPECT_EQ(player->GetFadeSeconds(), 30);
    EXPECT_EQ(data->m_motion, MOTION_DEAD);
    m_mgr->ApplyStatusChange(none, player, 0);
    EXPECT_EQ(player->m_fadeOn, 0);
    // The end of the status returns the character to its own resting motion instead of leaving it
    // in MOTION_DEAD.
    EXPECT_EQ(data->m_motion, data->m_restMotion);
}

TEST_F(CharMgrTest, AFullTableShowsOneBoxAndMakesNothing) {
    // Fill the slots without building 10,000 characters: one character in
    // every slot is what the search sees.
    CChar* first = Make(CHAR_KIND_MONSTER, 1);
    ASSERT_TRUE(first);
    // Starts at 1 because the first character, made without a slot, took the lowest free one, slot
    // 0. The id is s + 1, so the ids stay distinct too.
    for (int32_t s = 1; s < CHAR_SLOT_COUNT; ++s)
        ASSERT_TRUE(Make(CHAR_KIND_MONSTER, uint32_t(s + 1), 0, s)) << s;
    // Both counts are taken after the filling, so the checks below measure the one refused
    // creation alone: exactly one more box, and no child left behind in the manager.
    const int32_t children = m_mgr->ChildCount();
    const size_t boxes = BoxTexts().size();
    EXPECT_EQ(Make(CHAR_KIND_MONSTER, 99999), nullptr);
    ASSERT_EQ(BoxTexts().size(), boxes + 1) << ::testing::PrintToString(BoxTexts());
    EXPECT_EQ(m_ani.Boxes().back().text, GetTableText(1, 4));
    EXPECT_EQ(m_ani.Boxes().back().caption, GetTableText(1, 5));
    EXPECT_EQ(m_mgr->ChildCount(), children);
}

TEST_F(CharMgrTest, BadSlotsFailedSetupAndBadKindsLeaveTheSlotFree) {
    ASSERT_TRUE(Make(CHAR_KIND_MONSTER, 1, 0, 3));
    EXPECT_EQ(Make(CHAR_KIND_MONSTER, 2, 0, 3), nullptr);      // taken
    EXPECT_EQ(Make(CHAR_KIND_MONSTER, 2, 0, 10000), nullptr);  // outside
    // Slots run from 0 to 9999. A negative slot is not simply read as "choose one": CreateChar
    // accepts -1 for that elsewhere in these tests, while -5 is refused.
    EXPECT_EQ(Make(CHAR_KIND_MONSTER, 2, 0, -5), nullptr);
    EXPECT_EQ(m_mgr->CreateChar(kMonsterRes, 2, 4, 5, int32_t(kCharAni)), nullptr);  // kind 4
    EXPECT_EQ(m_mgr->GetCharInSlot(5), nullptr);
    // An animation that cannot be built fails Setup: no character, slot free.
    EXPECT_EQ(m_mgr->CreateChar(kMonsterRes, 2, CHAR_KIND_MONSTER, 5, 777), nullptr);
    EXPECT_EQ(m_mgr->GetCharInSlot(5), nullptr);
    // Only the character in slot 3 counts. The refused creations must leave nothing in the child
    // list, just as they leave nothing in slot 5.
    EXPECT_EQ(m_mgr->ChildCount(), 1);
    CChar* next = Make(CHAR_KIND_MONSTER, 2);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->m_slot, 0u);  // the lowest free slot
}

TEST_F(CharMgrTest, LookupsByIdName) {
    CChar* older = Make(CHAR_KIND_MONSTER, 7);
    CChar* newer = Make(CHAR_KIND_MONSTER, 7);
    ASSERT_TRUE(older && newer);
    EXPECT_EQ(m_mgr->FindChar(nullptr, 7), newer);  // newest first
    EXPECT_EQ(m_mgr->GetChar(7), newer);
    // A detached character still in the list is no longer found by GetChar.
    CChar* lone = Make(CHAR_KIND_MONSTER, 8);
    const uint32_t slot = lone->m_slot;
    // Detaching takes the character out of its slot and out of GetChar's reach but does not
    // destroy it. From here the test owns it and has to delete it.
    m_mgr->CCharMgr::DetachChild(lone);
    EXPECT_EQ(m_mgr->GetCharInSlot(int32_t(slot)), nullptr);
    EXPECT_EQ(m_mgr->GetChar(8), nullptr);
    delete lone;
    CChar::CopyText(newer->m_info, "Slime");
    EXPECT_EQ(m_mgr->FindCharByName("Slime"), newer);
    // The kind narrows the search by name: the monster called Slime is not returned when an NPC is
    // asked for.
    EXPECT_EQ(m_mgr->FindCharByName("Slime", CHAR_KIND_NPC), nullptr);
    EXPECT_EQ(m_mgr->FindCharByName("Me"), nullptr);
    CChar* player = MakePlayer();
    EXPECT_EQ(m_mgr->FindCharByName("Me", CHAR_KIND_PLAYER), player);
}

// Looked up between every change, the id finds what a walk of the
// characters would: the newest of the id that is still there.
TEST_F(CharMgrTest, LookupsByIdFollowEveryChangeOfTheCharacters) {
    CChar* older = Make(CHAR_KIND_MONSTER, 7);
    CChar* newer = Make(CHAR_KIND_MONSTER, 7);
    ASSERT_TRUE(older && newer);
    CChar *third = nullptr, *fourth = nullptr;
    // The steps run in order on the same characters, so each one depends on those before it and
    // cannot be moved alone. The expected result is a function because third and fourth are still
    // null when the table is built; they are read through the reference only after the step's
    // change has run.
    struct Step {
        const char* what;
        std::function<void()> change;
        uint32_t id;
        std::function<CChar*()> expected;
    };
    const Step steps[] = {
        {"the newest of two", [] {}, 7, [&] { return newer; }},
        {"an id given again", [&] { newer->SetCharId(9); }, 7, [&] { return older; }},
        {"the new id", [] {}, 9, [&] { return newer; }},
        {"a third of the first id", [&] { third = Make(CHAR_KIND_NPC, 7); }, 7, [&] { return third; }},
        {"a fourth of a new id", [&] { fourth = Make(CHAR_KIND_NPC, 11); }, 11, [&] { return fourth; }},
        {"the ones before it", [] {}, 9, [&] { return newer; }},
        {"the third removed", [&] { m_mgr->DeleteChild(third->GetId()); }, 7, [&] { return older; }},
        {"a character released keeps its id", [&] { older->Release(); }, 7, [&] { return older; }},
        {"an id cleared by a reset", [&] { newer->Reset(); }, 9, [] { return nullptr; }},
        {"an id never given", [] {}, 12345, [] { return nullptr; }},
    };
    for (const Step& step : steps) {
        // The look-up comes after every single change, so an answer remembered from an earlier
        // step would show. For id 7 the right answers run newer, older, third, then older again
        // once the third is deleted.
        step.change();
        EXPECT_EQ(m_mgr->FindChar(nullptr, step.id), step.expected()) << step.what;
    }
}

// The look-ups by resource and by type (an event's actors, a talk line's
// speaker) find what a walk of the characters would, however the
// characters, their resources and the party change between them: the first
// in the list (the newest) of the kind that the party rule takes.
TEST_F(CharMgrTest, LookupsByResourceAndTypeFollowEveryChange) {
    CChar* player = MakePlayer();
    CChar* older = Make(CHAR_KIND_NPC, 20);
    CChar* newer = Make(CHAR_KIND_NPC, 21);
    ASSERT_TRUE(player && older && newer);
    CTeam& party = player->GetData()->Party();
    CChar *third = nullptr, *fighter = nullptr, *ally = nullptr;
    const uint32_t fighterRes = kPlayerRes + 3, fighterType = 3;
    // The inner lambda copies the kind, resource and party flag because it is called long after
    // this one has returned; references to the parameters would dangle by then.
    auto byResource = [&](uint8_t kind, uint32_t res, bool members = false) {
        return [=, this] { return m_mgr->FindCharByResourceId(kind, res, members); };
    };
    auto byType = [&](uint8_t kind, uint32_t type, bool members) {
        return [=, this] { return m_mgr->FindCharByType(uint16_t(type), kind, members); };
    };
    // Party membership goes by name: the character and the new party entry both get the name
    // "Ally". The entry goes into the party reached through the player's data, which is the one
    // the look-ups have to consult.
    auto makeAlly = [&](CChar* c) {
        CChar::CopyText(c->m_info, "Ally");
        CTeamMember member;
        CopyRecordText(member.m_name, "Ally");
        member.m_state = 1;
        party.Members().push_back(member);
    };
    struct Step {
        const char* what;
        std::function<void()> change;
        std::function<CChar*()> lookUp;
        std::function<CChar*()> expected;
    };
    const Step steps[] = {
        {"the newest of two", [] {}, byResource(CHAR_KIND_NPC, kNpcRes), [&] { return newer; }},
        {"another kind", [] {}, byResource(CHAR_KIND_MONSTER, kNpcRes), [] { return nullptr; }},
        {"its resource changed", [&] { newer->SetResourceId(kNpcRes + 1); },
         byResource(CHAR_KIND_NPC, kNpcRes), [&] { return older; }},
        {"found by the new one", [] {}, byResource(CHAR_KIND_NPC, kNpcRes + 1), [&] { return newer; }},
        {"a third comes", [&] { third = Make(CHAR_KIND_NPC, 22); }, byResource(CHAR_KIND_NPC, kNpcRes),
         [&] { return third; }},
        {"the third goes", [&] { m_mgr->DeleteChild(third->GetId()); }, byResource(CHAR_KIND_NPC, kNpcRes),
         [&] { return older; }},
        {"no party member yet", [] {}, byResource(CHAR_KIND_NPC, kNpcRes, true), [] { return nullptr; }},
        {"a fighter and an ally of his type",
         [&] {
             // The ally is made last and so stands before the fighter in the list. Its resource is
             // 14 higher but of the same type, so a look-up for non-members has to pass over it to
             // reach the fighter.
             fighter = Make(CHAR_KIND_PLAYER, 30, fighterRes);
             ally = Make(CHAR_KIND_PLAYER, 31, fighterRes + 14);
             makeAlly(ally);
         },
         byType(CHAR_KIND_PLAYER, fighterType, false), [&] { return fighter; }},
        {"the ally by resource", [] {}, byResource(CHAR_KIND_PLAYER, fighterRes + 14, true),
         [&] { return ally; }},
        {"the fighter changes class", [&] { fighter->SetResourceId(fighterRes + 1); },
         byType(CHAR_KIND_PLAYER, fighterType, false), [] { return nullptr; }},
        {"an NPC by type", [] {}, byType(CHAR_KIND_NPC, uint32_t(GetCharTypeIndex(kNpcRes + 1)), false),
         [&] { return newer; }},
        {"every character gone", [&] { m_mgr->RemoveAllChars(false); }, byResource(CHAR_KIND_NPC, kNpcRes),
         [] { return nullptr; }},
    };
    // Once the fighter's resource moves on by one, the ally is the only character of type 3 left,
    // and the look-up that excludes members must return null instead of falling back to it.
    for (const Step& step : steps) {
        step.change();
        EXPECT_EQ(step.lookUp(), step.expected()) << step.what;
    }
}

TEST_F(CharMgrTest, APassOverTheCharactersFollowsChangesMadeDuringIt) {
    // A pass visits the characters in the list's order (the newest first).
    // Whatever a visit adds or removes, every character there from the
    // start to the end of the pass is visited once, and no other.
    struct Case {
        const char* what;
        uint32_t atId;  // the visit that changes the characters
        std::function<void(CCharMgr&)> change;
        std::vector<uint32_t> visited;
    };
    auto remove = [](uint32_t id) {
        // DeleteChild takes the child's own GetId(), not the character id given to Make, so the
        // character is looked up first to translate one into the other.
        return [id](CCharMgr& mgr) { mgr.DeleteChild(mgr.FindChar(nullptr, id)->GetId()); };
    };
    const Case cases[] = {
        {"nothing", 0, nullptr, {4, 3, 2, 1}},
        {"a character added", 3, [this](CCharMgr&) { Make(CHAR_KIND_NPC, 9); }, {4, 3, 2, 1}},
        {"the one visited removed", 3, remove(3), {4, 3, 2, 1}},
        {"the next one removed", 3, remove(2), {4, 3, 1}},
        {"the last one removed", 4, remove(1), {4, 3, 2}},
        {"an earlier one removed", 2, remove(4), {4, 3, 2, 1}},
        {"every other one removed",
         4,
         [](CCharMgr& mgr) {
             // Run while 4 is being visited, this deletes the visited character and the next two.
             // The pass has to go on from there to 1, the only survivor, which gives {4, 1}.
             for (uint32_t id : {4u, 3u, 2u}) mgr.DeleteChild(mgr.FindChar(nullptr, id)->GetId());
         },
         {4, 1}},
        {"an earlier one removed and the characters walked again inside the visit",
         2,
         [](CCharMgr& mgr) {
             mgr.DeleteChild(mgr.FindChar(nullptr, 4)->GetId());
             mgr.ForEachChar([](CChar*) {});
         },
         {4, 3, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts again with four fresh characters. They are created as 1 to 4 and
        // therefore visited as 4, 3, 2, 1. An added character is absent from every expected list
        // because it was not there when the pass began.
        m_mgr->RemoveAllChars(false);
        for (uint32_t id = 1; id <= 4; ++id) ASSERT_TRUE(Make(CHAR_KIND_MONSTER, id));
        std::vector<uint32_t> visited;
        m_mgr->ForEachChar([&](CChar* ch) {
            // The id is read before the change runs, because some cases delete the very character
            // being visited and ch may not be used after that.
            const uint32_t id = ch->GetCharId();
            visited.push_back(id);
            // The "nothing" case has atId 0, which matches no character, and an empty function.
            // The test of c.change keeps an empty function from being called.
            if (id == c.atId && c.change) c.change(*m_mgr);
        });
        EXPECT_EQ(visited, c.visited);
    }
}

TEST_F(CharMgrTest, TypeIndexes) {
    // Type indexes start again at 0 at 2000014, so 2000015 gives 1. A resource id below the range,
    // such as 1999999, gives -1 and not a type.
    EXPECT_EQ(GetCharTypeIndex(2000015), 1);
    EXPECT_EQ(GetCharTypeIndex(2000014), 0);
    EXPECT_EQ(GetCharTypeIndex(1999999), -1);
    // Reads that find nothing give 0 and do not fail: a null table does, and so does index 3 of
    // column 74, while index 2 still holds 33.
    EXPECT_EQ(GetTableDword(nullptr, 0, 0), 0u);
    EXPECT_EQ(GetTableDword(&m_mgr->SoundTable(), 74, 2), 33u);
    EXPECT_EQ(GetTableDword(&m_mgr->SoundTable(), 74, 3), 0u);
}

TEST_F(CharMgrTest, RemovalAfterTheDyingMotion) {
    CChar* player = MakePlayer();
    CChar* monster = Make(CHAR_KIND_MONSTER, 60);
    ASSERT_TRUE(player && monster);
    // RemoveCharLater only marks the character, starts the dying motion and queues the id. The
    // deletion is left to ProcessRemovals, which waits until the animation has stopped.
    m_mgr->RemoveCharLater(60);
    m_mgr->RemoveCharLater(player->GetCharId());
    EXPECT_EQ(monster->m_beingRemoved, 1);
    EXPECT_EQ(monster->GetData()->m_motion, MOTION_DEAD);
    EXPECT_EQ(m_mgr->RemovalQueueSize(), 2u);
    // Still dying: both wait and stay findable.
    monster->GetAniObject()->m_stopped = 0;
    player->GetAniObject()->m_stopped = 0;
    m_mgr->ProcessRemovals();
    EXPECT_EQ(m_mgr->GetChar(60), monster);
    // Setting m_stopped by hand stands for the dying motion having run out. The next
    // ProcessRemovals deletes the monster, so its pointer is not followed afterwards; only
    // look-ups by id are made.
    monster->GetAniObject()->m_stopped = 1;
    player->GetAniObject()->m_stopped = 1;
    m_mgr->ProcessRemovals();
    EXPECT_EQ(m_mgr->GetChar(60), nullptr);
    EXPECT_EQ(m_mgr->GetPlayer(), player);  // the player is never deleted by the queue
    EXPECT_TRUE(m_mgr->IsPlayerRemovalRequested());
    EXPECT_EQ(m_mgr->RemovalQueueSize(), 0u);
    // Absent ids go at once.
    m_mgr->RemoveCharLater(12345);
    EXPECT_EQ(m_mgr->RemovalQueueSize(), 0u);
}

// The server's word that a character left the view takes it off at once;
// the user's own character stays (the field, its scene and the map's change
// go on using it) and the word is only noted.
TEST_F(CharMgrTest, AServersLeaveTakesOthersAtOnceButKeepsTheUsersOwnCharacter) {
    CChar* player = MakePlayer(1);
    ASSERT_TRUE(player && Make(CHAR_KIND_MONSTER, 60));
    // The message goes straight to HandleMessage and not through the queue, so its effect can be
    // checked as soon as the call returns.
    auto leaves = [&](uint32_t id) {
        CObjectGoneMsg gone;
        gone.Set(id);
        m_mgr->HandleMessage(gone);
    };
    leaves(60);
    EXPECT_EQ(m_mgr->GetChar(60), nullptr);
    // Another character's leaving must not raise the player's removal request. That is why the
    // monster goes first, while the flag is still down.
    EXPECT_FALSE(m_mgr->IsPlayerRemovalRequested());
    leaves(1);
    EXPECT_EQ(m_mgr->GetPlayer(), player);
    EXPECT_EQ(m_mgr->GetChar(1), player);
    EXPECT_EQ(m_mgr->ChildCount(), 1);
    EXPECT_TRUE(m_mgr->IsPlayerRemovalRequested());
    // Only the end of the field's characters takes it.
    m_mgr->RemoveAllChars(false);
    EXPECT_EQ(m_mgr->GetPlayer(), nullptr);
}

TEST_F(CharMgrTest, PickingTheCharacterUnderThePoint) {
    CChar* player = MakePlayer();
    CChar* a = Make(CHAR_KIND_MONSTER, 20);
    CChar* b = Make(CHAR_KIND_MONSTER, 21);
    CChar* pet = Make(CHAR_KIND_PET, 22, CHAR_MONSTER_BASE + 653);
    CChar* dead = Make(CHAR_KIND_MONSTER, 23);
    ASSERT_TRUE(player && a && b && pet && dead);
    // Each sprite a 30 x 40 box standing on its screen point.
    auto place = [](CChar* c, int32_t x, int32_t y) {
        c->GetAniObject()->SetDrawable(new Box(30, 40));
        c->GetAniObject()->SetScreenPosition(x, y, 0);
    };
    place(player, 500, 500);
    place(a, 100, 100);
    place(b, 100, 110);  // overlaps a and stands lower
    place(pet, 300, 300);
    place(dead, 400, 400);
    // The dead monster keeps its box and its place, so only the motion can be the reason why the
    // point (400, 380) finds nobody.
    dead->GetData()->m_motion = MOTION_DEAD;
    struct Case {
        int32_t x, y;
        bool includePlayer;
        CChar* expected;
    };
    // With the anchor at the bottom centre, a covers x 85 to 115 and y 60 to 100, and b the same x
    // with y 70 to 110. The point (100, 90) lies in both and goes to b, which stands lower; (100,
    // 65) lies in a alone; (115, 90) misses because the right edge does not belong to the box. The
    // player's own character is found only when it is asked for.
    for (const Case& c : {Case{100, 90, false, b}, Case{100, 65, false, a}, Case{115, 90, false, nullptr},
                          Case{400, 380, false, nullptr}, Case{500, 480, false, nullptr},
                          Case{500, 480, true, player}, Case{300, 280, false, pet}}) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(m_mgr->PickCharAt(c.x, c.y, false, nullptr, c.includePlayer), c.expected);
    }
    place(b, 100, 100);  // equal y: the earlier in the list (the newer) stays
    EXPECT_EQ(m_mgr->PickCharAt(100, 90, false, nullptr, false), b);
    g_options.SetByte(OPT_AMBIENT_SOUNDS, 1);  // the sound tab's switch leaves pets alone
    EXPECT_EQ(m_mgr->PickCharAt(300, 280, false, nullptr, false), pet);
    g_options.SetByte(OPT_AMBIENT_SOUNDS, 0);
    g_options.SetByte(OPT_HIDE_PETS, 1);
    EXPECT_EQ(m_mgr->PickCharAt(300, 280, false, nullptr, false), nullptr);
    // Pets have to be shown again before the snapping checks below, which expect to pick this same
    // pet.
    g_options.SetByte(OPT_HIDE_PETS, 0);
    m_events.visualEvent = true;
    // The same point gave b a moment ago: while a visual event runs, nothing can be picked.
    EXPECT_EQ(m_mgr->PickCharAt(100, 90, false, nullptr, false), nullptr);
    m_events.visualEvent = false;

    // Target snapping widens a narrow sprite the player may attack by 20 on
    // each side and moves the mouse onto it.
    struct Attackable : IGameWorldHooks {
        bool CanAttack(CChar*, CChar*) override { return true; }
    } attackable;
    ScopedGameWorldHooks hooks(attackable);
    CInputMgr input;
    g_pInputMgr = &input;
    g_options.SetByte(OPT_TARGET_SNAP, 1);
    float distance = 1000.0f;
    // The pet's box starts at x = 300 - 15 = 285, and widened by 20 at 265. A point at 266 is
    // therefore caught, and the one at 264 further down is not.
    EXPECT_EQ(m_mgr->PickCharAt(300 - 15 - 19, 280, true, &distance, false), pet);
    EXPECT_EQ(input.m_mouseX, 300);
    EXPECT_EQ(input.m_mouseY, 300 - 80 / 2) << "half the animation's top extent up";
    EXPECT_EQ(m_mgr->PickCharAt(300 - 15 - 21, 280, true, &distance, false), nullptr);
    g_options.SetByte(OPT_TARGET_SNAP, 0);
    // The input manager is a local object, so the global pointer is cleared before it is
    // destroyed.
    g_pInputMgr = nullptr;
}

TEST_F(CharMgrTest, RemovingAllButThePlayerKeepsItsMessages) {
    CChar* player = MakePlayer(1);
    ASSERT_TRUE(Make(CHAR_KIND_MONSTER, 30));
    auto own = std::make_unique<CCharCreateMsg>();
    // The own flag decides which creation record survives: this one stays queued, while the
    // otherwise equal record posted next, without the flag, is dropped.
    own->m_ownFlag = 1;
    m_mgr->PostRecord(std::move(own), 0);
    m_mgr->PostRecord(std::make_unique<CCharCreateMsg>(), 0);  // another player's
    m_mgr->PostRecord(std::make_unique<CCharAppearMsg>(), 0);
    m_mgr->PostRecord(std::make_unique<CCharMoveOrder>(), 0);
    m_mgr->PostRecord(std::make_unique<CCharTimerMsg>(), 0);
    // Of the five records, the other player's creation, the appearance and the move order go. The
    // player's own creation and the timer remain, in the order in which they were posted.
    m_mgr->RemoveAllButPlayer();
    EXPECT_EQ(m_mgr->ChildCount(), 1);
    EXPECT_EQ(m_mgr->GetPlayer(), player);
    EXPECT_EQ(m_mgr->GetChar(30), nullptr);
    std::vector<uint32_t> left;
    CNodeList& queue = m_mgr->GetMsgQueue()->Queue().Messages();
    for (CListNode* n = queue.First(); n != queue.End(); n = n->Next())
        left.push_back(static_cast<CMsg*>(n)->m_eventId);
    EXPECT_EQ(left, (std::vector<uint32_t>{MSG_CHAR_CREATE, MSG_CHAR_TIMER}));
    // Unlike RemoveAllButPlayer, this also takes the player, resets the ready state and empties
    // the queue, including the two records that were just kept.
    m_mgr->RemoveAllChars(false);
    EXPECT_EQ(m_mgr->GetPlayer(), nullptr);
    EXPECT_FALSE(m_mgr->AreCharsReady());
    EXPECT_EQ(m_mgr->GetMsgQueue()->GetMessageCount(), 0);
}

TEST_F(CharMgrTest, SpeedsComeFromTheConfiguration) {
    char previous[4096];
    ASSERT_TRUE(getcwd(previous, sizeof previous));
    qmtest::TempDir dir;
    // The manager looks for its configuration in the working directory, so the test moves into an
    // empty one. The first manager finds no file there and the second finds the one written below.
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    {
        // Constructing a manager is enough to set the global velocities; no further call is
        // needed. Without a file they take the default values.
        CCharMgr withoutFile;
        EXPECT_FLOAT_EQ(g_runVelocity, DEFAULT_RUN_VELOCITY);
        EXPECT_FLOAT_EQ(g_walkVelocity, DEFAULT_WALK_VELOCITY);
    }
    // The velocities are found by their key and not by their position: an unrelated setting comes
    // first in the file.
    dir.WriteFile("Cardane.INI", "SCREEN_WIDTH 800\nRUN_VELOCITY 0.02\nWALK_VELOCITY 0.004\n");
    {
        CCharMgr withFile;
        EXPECT_FLOAT_EQ(g_runVelocity, 0.02f);
        EXPECT_FLOAT_EQ(g_walkVelocity, 0.004f);
        // New characters take them.
        g_pCharMgr = &withFile;
        CChar* c = withFile.CreateChar(kMonsterRes, 1, CHAR_KIND_MONSTER, -1, int32_t(kCharAni));
        ASSERT_TRUE(c);
        EXPECT_FLOAT_EQ(c->GetData()->m_runSpeed, 0.02f);
        EXPECT_FLOAT_EQ(c->GetData()->m_walkSpeed, 0.004f);
        // The global must point to the fixture's manager again before withFile is destroyed at the
        // closing brace.
        g_pCharMgr = m_mgr.get();
    }
    ASSERT_EQ(chdir(previous), 0);
    // The velocities are globals and keep the file's values after withFile is gone, so they are
    // set back by hand for whatever runs next.
    g_runVelocity = DEFAULT_RUN_VELOCITY;
    g_walkVelocity = DEFAULT_WALK_VELOCITY;
}

TEST_F(CharMgrTest, TableSoundsAreColumn74) {
    m_mgr->PlayTableSound(1);
    m_mgr->PlayTableSound(9);
    // Index 1 of the column holds sound 22. Index 9 has no entry and reads as 0, and that 0 is
    // still handed on to the sound player.
    EXPECT_EQ(m_sound.effects, (std::vector<uint32_t>{22, 0}));
    EXPECT_EQ(m_sound.loopCounts, (std::vector<int32_t>{1, 1}));  // played once, not looped
}

TEST_F(CharMgrTest, TheDefaultOptionsHideNoPetAndSilenceNoTableSound) {
    // InitDefaultOptions overwrites the global options, so a full copy is kept and written back at
    // the end.
    const COptions saved = g_options;
    InitDefaultOptions();
    ASSERT_TRUE(MakePlayer());
    CChar* pet = Make(CHAR_KIND_PET, 30, CHAR_MONSTER_BASE + 653);
    ASSERT_TRUE(pet);
    pet->GetAniObject()->SetDrawable(new Box(30, 40));
    pet->GetAniObject()->SetScreenPosition(300, 300, 0);
    EXPECT_EQ(m_mgr->PickCharAt(300, 280, false, nullptr, false), pet);
    m_mgr->PlayTableSound(0);
    EXPECT_EQ(m_sound.effects, (std::vector<uint32_t>{11}));
    g_options = saved;
}

TEST_F(CharMgrTest, GameOverPlaysItsMusicByName) {
    CChar* player = Make(CHAR_KIND_PLAYER, 1);
    ASSERT_TRUE(player);
    // OnGameOver takes no argument; it reaches the character through the manager, which therefore
    // has to be told first which one is the player's.
    m_mgr->SetPlayerChar(player);
    m_mgr->OnGameOver();
    EXPECT_EQ(m_sound.music, (std::vector<std::string>{"GAMEOVER_BGM"}));
    EXPECT_EQ(player->GetData()->m_motion, MOTION_DEAD);
}

TEST_F(CharMgrTest, TheDisplayDrawsTheShownStatusObjectsOfTheCharactersItShows) {
    struct Counted : CCharStatusObject {
        // The counter belongs to the test and is reached by pointer, because the object itself is
        // moved into the character's data and the test keeps no handle on it.
        explicit Counted(int* draws) : CCharStatusObject(1), m_draws(draws) {}
        bool Draw() override {
            ++*m_draws;
            return true;
        }
        int* m_draws;
    };
    CChar* monster = Make(CHAR_KIND_MONSTER, 50);
    CChar* pet = Make(CHAR_KIND_PET, 51);
    ASSERT_TRUE(monster && pet);
    int monsterDraws = 0, petDraws = 0;
    ASSERT_TRUE(monster->GetData()->AttachStatusObject(0, std::make_unique<Counted>(&monsterDraws)));
    // A second object goes into the same list 0. A refresh that drew the whole list would count 2
    // instead of 1.
    ASSERT_TRUE(monster->GetData()->AttachStatusObject(0, std::make_unique<Counted>(&monsterDraws)));
    ASSERT_TRUE(pet->GetData()->AttachStatusObject(3, std::make_unique<Counted>(&petDraws)));
    m_mgr->RefreshCharDisplay();
    EXPECT_EQ(monsterDraws, 1);  // only the shown one of its list
    EXPECT_EQ(petDraws, 1);
    g_options.SetByte(OPT_HIDE_PETS, 1);
    m_mgr->RefreshCharDisplay();
    // The monster's count rises again, which shows that the second refresh did run and that the
    // pet's unchanged count comes from the option.
    EXPECT_EQ(monsterDraws, 2);
    EXPECT_EQ(petDraws, 1);  // a hidden pet draws nothing of its own
    g_options.SetByte(OPT_HIDE_PETS, 0);
}

TEST_F(CharMgrTest, TheDisplayQueuesTheCharactersTheOptionsShow) {
    CRenderQueue queue;
    g_pRenderQueue = &queue;
    CChar* npc = Make(CHAR_KIND_NPC, 60);
    // Both NPCs are of the same kind and differ only in their resource, so hiding merchants has to
    // remove this one and leave the plain NPC in the queue.
    CChar* merchant = Make(CHAR_KIND_NPC, 61, kNpcRes + 1);
    CChar* monster = Make(CHAR_KIND_MONSTER, 62);
    CChar* pet = Make(CHAR_KIND_PET, 63);
    ASSERT_TRUE(npc && merchant && monster && pet);
    struct Case {
        uint8_t hideMerchants, hidePets;
        bool merchantShown, petShown;
    };
    for (const Case& c : {Case{0, 0, true, true}, Case{1, 0, false, true}, Case{0, 1, true, false},
                          Case{1, 1, false, false}}) {
        SCOPED_TRACE(int(c.hideMerchants * 2 + c.hidePets));
        g_options.SetByte(OPT_HIDE_MERCHANTS, c.hideMerchants);
        g_options.SetByte(OPT_HIDE_PETS, c.hidePets);
        // Empties the queue between cases; nodes left from an earlier one would make a hidden
        // character look queued.
        queue.Release();
        m_mgr->RefreshCharDisplay();
        auto queued = [&](CChar* ch) {
            for (const RenderQueueNode& node : queue.Nodes())
                if (node.m_object.Get() == static_cast<CRefTarget*>(ch)) return true;
            return false;
        };
        EXPECT_TRUE(queued(npc));
        EXPECT_TRUE(queued(monster));
        EXPECT_EQ(queued(merchant), c.merchantShown);
        EXPECT_EQ(queued(pet), c.petShown);
    }
    g_options.SetByte(OPT_HIDE_MERCHANTS, 0);
    g_options.SetByte(OPT_HIDE_PETS, 0);
    g_pRenderQueue = nullptr;
}

// The server cannot make the party list or the manager's queue (not worked
// through before the player's character exists) keep more than their
// limits: what passes them is dropped, the first drop of each kind is written
// once to the console, and the memory stops growing.
TEST_F(CharMgrTest, PartyAndQueueFloodsStopAtTheirLimits) {
    ASSERT_EQ(m_mgr->GetPlayer(), nullptr);
    CTeam team;
    const worldtest::Flood floods[] = {
        {"party members", MAX_PARTY_MEMBERS,
         [&](uint32_t n) {
             CPartyMember member;
             // The names differ by n because members are matched by name: a repeated name would
             // update an entry, and the list would never reach its limit.
             std::snprintf(member.m_name, sizeof member.m_name, "Member%u", n);
             team.AddOrUpdateMember(member);
         },
         [&] { return team.Count(); }},
        {"records waiting for the character manager", MAX_QUEUED_RECORDS,
         [&](uint32_t n) {
             auto record = std::make_unique<CCharTimerMsg>();
             record->m_a = n;
             m_mgr->PostRecord(std::move(record), 0);
         },
         [&] { return size_t(m_mgr->GetMsgQueue()->GetMessageCount()); }},
    };
    for (const worldtest::Flood& f : floods) worldtest::ExpectFloodStopsAtLimit(f);
    // A member already listed is still updated at the limit.
    CPartyMember first;
    // Member1 was added early in the flood and so is in the list. The update must go through
    // although the list is full, and the count must stay exactly at the limit.
    std::snprintf(first.m_name, sizeof first.m_name, "Member1");
    first.m_level = 9;
    team.AddOrUpdateMember(first);
    EXPECT_EQ(team.Count(), MAX_PARTY_MEMBERS);
    m_mgr->GetMsgQueue()->Queue().Clear();
}

}  // namespace
