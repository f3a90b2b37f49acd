// The game scene's input pass and its target mark and top lines, with the
// characters' test bed: hot keys, plain keys, the visual-event pass.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "core/app_state.h"
#include "core/config.h"
#include "core/input_mgr.h"
#include "core/key_bindings.h"
#include "core/main_mgr.h"
#include "core/main_window.h"
#include "core/util.h"
#include "data/item_object.h"
#include "data/item_table_mgr.h"
#include "data/premium_item_mgr.h"
#include "data/skill_table_mgr.h"
#include "graphics/display_settings.h"
#include "net/connection.h"
#include "net/game_session.h"
#include "net/handlers/map_records.h"
#include "platform/keyboard.h"
#include "platform/raster/surface.h"
#include "platform/socket.h"
#include "scenes/game_actions.h"
#include "scenes/game_scene.h"
#include "tests/scenes/scene_fixture.h"
#include "tests/support/table_builder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_driver.h"
#include "tests/ui/test_windows.h"
#include "tests/world/chars/char_fixture.h"
#include "ui/button.h"
#include "ui/edit_mgr.h"
#include "ui/game_scene_windows.h"
#include "ui/items/item_icon.h"
#include "ui/items/item_targets.h"
#include "ui/message_box.h"
#include "ui/question_hold.h"
#include "ui/window_messages.h"
#include "ui/window_mgr.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_events.h"
#include "world/chars/char_world.h"
#include "world/cursor.h"
#include "world/map/map_data.h"
#include "world/map/map_services.h"

namespace {

// A scene over a field of 20 x 20 tiles, one tile per 10 pixels, whose
// tile (5, 5) is blocked.
class WorldScene : public CGameScene {
public:
    using CGameScene::m_attack;
    using CGameScene::m_pointedId;
    using CGameScene::m_pointedKind;
    using CGameScene::m_pTargetMark;

protected:
    bool IsWorldReady() override { return true; }
    bool IsMapReady() override { return true; }
    bool TakeMapNotify() override { return false; }
    bool IsMapLoaded() override { return true; }
    IsoPoint ScreenToTile(int32_t x, int32_t y) override { return {x / 10, y / 10}; }
    bool IsPassableAt(int32_t x, int32_t y) override { return !(x == 5 && y == 5) && x >= 0 && y >= 0; }
    bool CanPlayerAttack(CChar* target) override { return target && target->m_attackable; }

public:
    // The placed objects on the field; a point picks the first whose tile
    // rectangle (ten pixels a tile) holds it.
    std::vector<MapServerObject*> placed;
    // The bag's item an aim names, when set.
    CItemObject* aimed = nullptr;

protected:
    MapServerObject* FindPlacedObject(int32_t id) override {
        for (MapServerObject* o : placed)
            if (int32_t(o->m_id) == id) return o;
        return nullptr;
    }
    MapServerObject* PickPlacedObject(int32_t x, int32_t y) override {
        for (MapServerObject* o : placed)
            if (x / 10 >= o->m_x1 && x / 10 <= o->m_x2 && y / 10 >= o->m_y1 && y / 10 <= o->m_y2) return o;
        return nullptr;
    }
    CItemObject* AimedItem(uint32_t slot) override { return aimed ? aimed : CGameScene::AimedItem(slot); }
};

// A placed object of the kind over the tile rectangle.
std::unique_ptr<MapServerObject> Placed(uint32_t id, uint8_t kind, int32_t x1, int32_t y1, int32_t x2,
                                        int32_t y2) {
    auto o = std::make_unique<MapServerObject>();
    o->m_id = id;
    o->m_byte = kind;
    o->m_x1 = x1;
    o->m_y1 = y1;
    o->m_x2 = x2;
    o->m_y2 = y2;
    return o;
}

constexpr uint32_t kOilItem = 5002;

// The client runs against a server while it stands.
struct Online {
    Online() { g_config.m_useServer = true; }
    ~Online() { g_config.m_useServer = false; }
};

class GameInputTest : public chartest::CharFixture {
protected:
    void SetUp() override {
        CharFixture::SetUp();
        // Item 5001, shown by the characters' animation.
        qmtest::TableBuilder items(2, ITEM_COL_ICON_ANI + 1);
        items.Text(ITEM_COL_NAME).U32(ITEM_COL_ITEM_ID).U16(ITEM_COL_ICON_ANI).U8(ITEM_COL_USE_FLAGS);
        items.Set(ITEM_COL_NAME, 0, "Potion").Set(ITEM_COL_ITEM_ID, 0, 5001);
        items.Set(ITEM_COL_ICON_ANI, 0, chartest::kCharAni);
        // Item 5002 is used on a thing lying on the field.
        items.Set(ITEM_COL_NAME, 1, "Oil").Set(ITEM_COL_ITEM_ID, 1, kOilItem);
        items.Set(ITEM_COL_ICON_ANI, 1, chartest::kCharAni)
            .Set(ITEM_COL_USE_FLAGS, 1, ITEM_USE_ON_MAP_OBJECT);
        m_db.Write(CItemTableMgr::ITEM_TABLE_FILE, items);
        m_items = std::make_unique<CItemTableMgr>();
        g_pItemTableMgr = m_items.get();
        plat::WSAStartup(plat::MakeWord(2, 2), nullptr);
        g_options = COptions{};
        FillDefaultKeyBindings(g_options);
        GameSession().Reset();
        g_pMainMgr = &m_main;
        ClearWindowClasses();
        g_connection = new CConnection(nullptr, WM_SOCKET_NOTIFY);
        g_connection->Connect(plat::MakeIPv4(127, 0, 0, 1), 40000);
    }
    void TearDown() override {
        m_main.DeleteAllChildren();
        m_driver.Mgr().DeleteAllChildren();
        g_pMainMgr = nullptr;
        delete g_connection;
        g_connection = nullptr;
        GameSession().Reset();
        g_darkScreen = 0;
        plat::WSACleanup();
        g_pItemTableMgr = nullptr;
        m_items.reset();
        CharFixture::TearDown();
    }

    // The program's frame over the scene: the scripted window system's input
    // reaches the input manager, then the scene's messages, input and update
    // run (the main manager's children's phases).
    void ProgramFrame() {
        const bool wasActive = std::exchange(g_active, true);
        m_driver.Deliver();
        m_main.UpdateChildren();
        g_active = wasActive;
    }
    // A click (after the pointer's rest, unless it rests there already) that
    // reaches the scene's input pass alone: the walk it asks for stays queued
    // for the test to read.
    void ClickIntoScene(WorldScene* scene, int32_t x, int32_t y) {
        m_driver.Click(0, x, y);
        const bool wasActive = std::exchange(g_active, true);
        m_driver.Deliver();
        scene->ProcessInput();
        g_active = wasActive;
    }
    // The program's frame, drawn: the field puts its characters on the screen.
    void DrawnFrame(WorldScene* scene) {
        ProgramFrame();
        scene->Draw();
    }
    // The player on tile 10,20 and the NPC 50 (a 20 x 40 box) on 16,20 of an
    // open field, both well inside the screen, one frame drawn; the middle
    // of the NPC on the screen. False (with the failure added) when the
    // field has no room for them.
    struct NpcInView {
        WorldScene* scene = nullptr;
        CChar* player = nullptr;
        CChar* npc = nullptr;
        int32_t x = 0, y = 0;
    };
    // The field's cursor, which the windows mark as being over them, as in
    // the program.
    struct CursorOverWindows {
        explicit CursorOverWindows(CWindowMgr& windows) : mgr(windows) { mgr.SetCursorObject(&field.cursor); }
        ~CursorOverWindows() { mgr.SetCursorObject(nullptr); }
        scenetest::ScopedFieldCursor field;
        CWindowMgr& mgr;
    };
    bool PutNpcInView(NpcInView* view) {
        LoadField(OpenField(8, 8));
        view->scene = SceneWithPlayer(&view->player);
        view->npc = view->player ? Make(CHAR_KIND_NPC, 50, chartest::kNpcRes) : nullptr;
        if (!view->npc) {
            ADD_FAILURE() << "no player or no NPC";
            return false;
        }
        view->scene->SetTransitionState(GAME_PLAYING);
        view->player->SetPosition(10 * 24, 20 * 12, 0);
        view->npc->SetPosition(16 * 24, 20 * 12, 0);
        view->npc->GetAniObject()->SetDrawable(new chartest::Box(20, 40));
        DrawnFrame(view->scene);
        const AniRect box = view->npc->GetAniObject()->GetBounds(false, false);
        if (box.left >= box.right) {
            ADD_FAILURE() << "the NPC is not on the screen";
            return false;
        }
        view->x = (box.left + box.right) / 2;
        view->y = (box.top + box.bottom) / 2;
        return true;
    }
    // A scene whose field is played: its map came in and was reported ready.
    WorldScene* MakeScene() {
        auto* scene = new WorldScene;
        m_main.AddChild(scene);
        scene->SetTransitionState(GAME_PLAYING);
        return scene;
    }
    // A scene that has taken a standing player.
    WorldScene* SceneWithPlayer(CChar** player) {
        *player = MakePlayer();
        if (*player) (*player)->GetData()->m_motion = MOTION_STAND;
        WorldScene* scene = MakeScene();
        scene->ProcessInput();
        return scene;
    }
    // A scene with a stand-in system window (what Escape opens once no
    // window is left to put away), and the player's Escape played into it.
    WorldScene* SceneWithSystemWindow(CBaseWindow** system) {
        RegisterWindowClass("SYSTEM_WINDOW", [] {
            return static_cast<CBaseWindow*>(new uitest::TestWindow("SYSTEM_WINDOW"));
        });
        WorldScene* scene = MakeScene();
        *system = scene->Windows().Get("SYSTEM_WINDOW");
        return scene;
    }
    void EscapeInto(WorldScene* scene) {
        Key(plat::VK_ESCAPE);
        scene->ProcessInput();
        m_driver.Frame();
    }
    void Key(uint32_t key) {
        m_driver.Input().PushInputEvent(INPUT_KEY, m_driver.Clock().Milliseconds(), key, 0, 0, 0);
    }
    std::vector<uint32_t> QueuedKeys() {
        std::vector<uint32_t> out;
        CInputEvent* e = m_driver.Input().GetFirstEvent();
        for (int32_t n = m_driver.Input().GetEventCount(); e && n > 0;
             --n, e = m_driver.Input().GetNextEvent(e))
            out.push_back(e->m_code);
        return out;
    }
    // The records of the event asked of the character manager.
    std::vector<CCharValueMsg*> Asked(uint32_t eventId) {
        std::vector<CCharValueMsg*> out;
        for (CListNode* n = m_mgr->GetMsgQueue()->Queue().Messages().First();
             n != m_mgr->GetMsgQueue()->Queue().Messages().End(); n = n->Next()) {
            auto* msg = static_cast<CMsg*>(n);
            if (msg->m_eventId != eventId) continue;
            if (auto* record = dynamic_cast<CCharValueMsg*>(msg->m_pPayload.get())) out.push_back(record);
        }
        return out;
    }
    // The walks: (x, y) tiles.
    std::vector<std::pair<uint32_t, uint32_t>> Walks() {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (CCharValueMsg* walk : Asked(CHAR_EVENT_MOVE)) out.emplace_back(walk->m_x, walk->m_y);
        return out;
    }
    // The pick-ups: object ids.
    std::vector<uint32_t> PickUps() {
        std::vector<uint32_t> out;
        for (CCharValueMsg* pick : Asked(CHAR_EVENT_PICK_UP)) out.push_back(pick->m_value);
        return out;
    }
    // An item of the server's object id laid at a tile the way the server
    // lays it, its picture 20 x 20 pixels standing on its point.
    // The pointer at the middle of the item's picture.
    void RestPointerOn(CItemObject* item) {
        const AniRect box = item->GetAniObject()->GetBounds(false, false);
        m_driver.Input().m_mouseX = (box.left + box.right) / 2;
        m_driver.Input().m_mouseY = (box.top + box.bottom) / 2;
    }
    CItemObject* DropItem(uint32_t objectId, int32_t tileX, int32_t tileY, const char* name = "Potion") {
        chartest::DropOnGround(objectId, 5001, name, tileX, tileY);
        CItemObject* item = m_field.GetMapData() ? m_field.GetMapData()->FindGroundItem(objectId) : nullptr;
        if (item) item->GetAniObject()->SetDrawable(new chartest::Box(20, 20));
        return item;
    }
    // The player at tile (10, 10) in the field being played, and the server's
    // object 4242, a "Healing potion" ten tiles east, under the resting
    // pointer: pointed at, the cursor names it.
    WorldScene* PointAtAPotion(CCursor& cursor, CChar** player) {
        WorldScene* scene = SceneWithPlayer(player);
        if (!*player) return nullptr;
        scene->SetTransitionState(GAME_PLAYING);
        CItemObject* item = DropItem(4242, 20, 10, "Healing potion");
        if (!item) return nullptr;
        RestPointerOn(item);
        scene->UpdatePointedTarget();
        scene->UpdateCursorTarget();
        EXPECT_EQ(cursor.BuildLabel().m_text, "Healing potion");
        return scene;
    }
    // The server's word that the object has gone.
    void ItemGone(uint32_t objectId) {
        CObjectGoneMsg gone;
        gone.Set(objectId);
        m_field.HandleMessage(gone);
    }
    size_t Sent(uint8_t code) {
        size_t count = 0;
        for (size_t i = 0; i < GameSession().QueuedMessages(); ++i)
            if (GameSession().QueuedMessage(i).front() == code) ++count;
        return count;
    }

    qmtest::TempDir m_dir;
    qmtest::ScopedWorkingFolder m_folder{m_dir.Path()};
    plat::ScriptedSockets m_sockets;
    plat::ScopedSockets m_socketScope{m_sockets};
    qmtest::WindowDriver m_driver;
    CMainMgr m_main;
    scenetest::TestEvents m_sceneEvents;
    ScopedSceneEvents m_scopedEvents{m_sceneEvents};
    std::unique_ptr<CItemTableMgr> m_items;
    CItemIconFactory m_icons;
    ScopedItemObjectFactory m_useIcons{m_icons};
    ScopedMapCharacters m_mapChars{MapCharacters()};
};

TEST_F(GameInputTest, DrawStepKeyIsTakenOnceASecond) {
    CChar* player = MakePlayer();
    ASSERT_NE(player, nullptr);
    player->GetData()->m_motion = MOTION_STAND;
    WorldScene* scene = MakeScene();
    Key(plat::VK_INSERT);
    scene->ProcessInput();
    Key(plat::VK_INSERT);
    m_driver.Clock().Advance(999);
    scene->ProcessInput();
    EXPECT_EQ(Sent(50), 1u);
    EXPECT_TRUE(QueuedKeys().empty());  // both were taken
    m_driver.Clock().Advance(1);
    Key(plat::VK_INSERT);
    scene->ProcessInput();
    EXPECT_EQ(Sent(50), 2u);
    // State 14 asks for step 0; a player in another state asks for nothing.
    player->GetData()->m_motion = 14;
    m_driver.Clock().Advance(1000);
    Key(plat::VK_INSERT);
    scene->ProcessInput();
    EXPECT_EQ(GameSession().QueuedMessage(GameSession().QueuedMessages() - 1), (std::vector<uint8_t>{50, 0}));
    player->GetData()->m_motion = 7;
    m_driver.Clock().Advance(1000);
    Key(plat::VK_INSERT);
    scene->ProcessInput();
    EXPECT_EQ(Sent(50), 3u);
}

// The combo key (Tab) steps through the three combos, from the one a
// pending request asked for while there is one.
TEST_F(GameInputTest, TheComboKeyStepsThroughTheCombos) {
    CChar* player = MakePlayer();
    ASSERT_NE(player, nullptr);
    CCharData* data = player->GetData();
    data->SetComboIndex(0);
    WorldScene* scene = MakeScene();
    std::vector<int32_t> combos;
    for (int n = 0; n < 3; ++n) {
        Key(plat::VK_TAB);
        scene->ProcessInput();
        combos.push_back(data->m_selectedCombo);
    }
    EXPECT_EQ(combos, (std::vector<int32_t>{1, 2, 0}));
    data->m_comboRequestPending = 1;
    data->m_comboRequested = 1;
    Key(plat::VK_TAB);
    scene->ProcessInput();
    EXPECT_EQ(data->m_selectedCombo, 2);
}

TEST_F(GameInputTest, UnboundKeysReachThePlainKeysAndOthersStayQueued) {
    MakePlayer();
    WorldScene* scene = MakeScene();
    scene->BeginSkillAiming(3);
    Key(plat::VK_ESCAPE);  // bound to nothing: a plain key, ends the aim
    Key('K');              // neither: stays
    Key(plat::VK_NUMPAD0 + 4);
    scene->ProcessInput();
    EXPECT_EQ(scene->GetActionMode(), 0);
    EXPECT_EQ(QueuedKeys(), std::vector<uint32_t>{'K'});
}

TEST_F(GameInputTest, HotKeysToggleTheirWindowsAndEscapeOpensTheSystemWindow) {
    MakePlayer();
    RegisterWindowClass("SYSTEM_WINDOW",
                        [] { return static_cast<CBaseWindow*>(new uitest::TestWindow("SYSTEM_WINDOW")); });
    WorldScene* scene = MakeScene();
    auto* inventory = m_driver.Add(new uitest::TestWindow("ItemInventoryWindow"));
    inventory->Hide();
    Key('I');
    scene->ProcessInput();
    EXPECT_TRUE(inventory->IsVisibleInTree());
    Key('I');
    scene->ProcessInput();
    EXPECT_FALSE(inventory->IsVisibleInTree());
    Key('T');  // the team window is not there: the key is taken all the same
    scene->ProcessInput();
    EXPECT_TRUE(QueuedKeys().empty());

    CBaseWindow* system = scene->Windows().Get("SYSTEM_WINDOW");
    ASSERT_NE(system, nullptr);
    EXPECT_FALSE(system->IsVisibleInTree());
    Key(plat::VK_ESCAPE);
    scene->ProcessInput();
    EXPECT_TRUE(system->IsVisibleInTree());
}

// A window whose Escape asks its leave question, as a store of one's own and
// a fight club's wait ask theirs, with the answer kept for it.
class LeaveAskingWindow : public uitest::TestWindow {
public:
    static constexpr uint32_t kQuestion = 77;
    LeaveAskingWindow() : TestWindow("LEAVE_ASKING_WINDOW", 300, 200, 200, 120) {}
    void CloseByEscape() override {
        ++m_asked;
        CMessageBox* box = m_question.Keep(new CMessageBox("Leave?", true, true, true, 0));
        box->SetKindId(kQuestion);
        uitest::GiveFaces(box);
        g_pWindowMgr->AddChild(box);
        box->SetActive(true, false);
        HoldWhileAsking(this, box);
    }
    int m_asked = 0;
    COwnQuestions m_question;
};

// Escape on such a window asks, the next Escape answers no, and the one
// after passes it by to the system window rather than ask again: asked on
// every other Escape, the player never reached the system window past it.
// A click turns to something else, and Escape then asks again.
TEST_F(GameInputTest, EscapesPassAWindowWhoseLeaveQuestionAnEscapeDeclined) {
    MakePlayer();
    RegisterWindowClass("SYSTEM_WINDOW",
                        [] { return static_cast<CBaseWindow*>(new uitest::TestWindow("SYSTEM_WINDOW")); });
    WorldScene* scene = MakeScene();
    auto* asking = m_driver.Add(new LeaveAskingWindow);
    CBaseWindow* system = scene->Windows().Get("SYSTEM_WINDOW");
    ASSERT_NE(system, nullptr);
    auto escape = [&] {
        Key(plat::VK_ESCAPE);
        scene->ProcessInput();
        m_driver.Frame();
    };
    escape();
    ASSERT_EQ(asking->m_asked, 1);
    CMessageBox* box = asking->m_question.Find(LeaveAskingWindow::kQuestion);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->IsVisibleInTree());
    const CWeakRef question(box);
    escape();
    EXPECT_TRUE(!question || !box->IsVisibleInTree()) << "answered no";
    EXPECT_TRUE(asking->IsVisibleInTree());
    EXPECT_FALSE(system->IsVisibleInTree());
    escape();
    EXPECT_TRUE(system->IsVisibleInTree()) << "the system window past the window";
    EXPECT_EQ(asking->m_asked, 1);
    EXPECT_TRUE(asking->IsVisibleInTree());

    system->Hide();
    m_driver.Click(0, 20, 700);
    ProgramFrame();
    escape();
    EXPECT_EQ(asking->m_asked, 2) << "asked again after the click";
}

// As the random player met it (seed 72082, at 800 x 600): the club window's
// leave question, and the window brought over it since (a click on its side
// button). Held by the question, the window kept every key while active,
// Escape too: no Escape reached the question or the system window. Escape
// now answers the question no, the next puts the window away, and the
// third opens the system window.
TEST_F(GameInputTest, EscapesReachPastAWindowBroughtOverItsQuestion) {
    MakePlayer();
    CBaseWindow* system = nullptr;
    WorldScene* scene = SceneWithSystemWindow(&system);
    ASSERT_NE(system, nullptr);
    auto* club = m_driver.Add(new uitest::TestWindow("CLUB", 380, 250, 380, 260));
    auto* box = m_driver.Add(new CMessageBox("Leave the club?", true, true, false, 0));
    uitest::GiveFaces(box);
    box->SetPosition(280, 200);
    box->SetActive(true, false);
    HoldWhileAsking(club, box);
    club->SetActive(true, false);
    ASSERT_EQ(m_driver.Mgr().TopLevelWindows().back(), club);
    const CWeakRef question(box);
    auto escape = [&] { EscapeInto(scene); };
    escape();
    EXPECT_TRUE(!question || !box->IsVisibleInTree()) << "answered no";
    EXPECT_EQ(GetHoldingQuestion(club), nullptr) << "the window is free";
    EXPECT_TRUE(club->IsVisibleInTree());
    EXPECT_FALSE(system->IsVisibleInTree());
    escape();
    EXPECT_FALSE(club->IsVisibleInTree());
    EXPECT_FALSE(system->IsVisibleInTree());
    escape();
    EXPECT_TRUE(system->IsVisibleInTree());
}

// A running event's own window, as its talk and its question are: it stays
// while the event runs. The question answers Escape itself (its default).
class EventOwnWindow : public uitest::TestWindow {
public:
    EventOwnWindow(const char* name, int32_t y, bool answersEscape, uitest::Log* log)
        : TestWindow(name, 200, y, 400, 100, log) {
        m_keepDuringEvents = 1;
        if (answersEscape) m_consumeKey = plat::VK_ESCAPE;
    }
};

// A talk's question showing, and a window opened over it by its hot key
// while the event runs (the bag, the skills, the club): the first Escape
// puts that window away and the next reaches the question, which answers
// it; the talk stays for its event and no system window opens. Escape once
// went nowhere while an event ran, and the talk never ended.
TEST_F(GameInputTest, EscapesPutAWindowOverAnEventsQuestionAwayAndThenAnswerIt) {
    MakePlayer();
    CBaseWindow* system = nullptr;
    WorldScene* scene = SceneWithSystemWindow(&system);
    ASSERT_NE(system, nullptr);
    auto* inventory = m_driver.Add(new uitest::TestWindow("ItemInventoryWindow", 250, 150, 300, 300));
    inventory->Hide();
    uitest::Log log;
    auto* talk = m_driver.Add(new EventOwnWindow("TALK", 400, false, &log));
    auto* question = m_driver.Add(new EventOwnWindow("QUESTION", 250, true, &log));
    question->SetActive(true, false);
    m_sceneEvents.m_current = true;
    Key('I');
    scene->ProcessInput();
    ASSERT_TRUE(inventory->IsVisibleInTree());
    ASSERT_EQ(m_driver.Mgr().TopLevelWindows().back(), inventory);
    log.clear();
    auto escape = [&] { EscapeInto(scene); };
    escape();
    EXPECT_FALSE(inventory->IsVisibleInTree());
    EXPECT_TRUE(log.empty()) << "the Escape was the bag's";
    escape();
    EXPECT_EQ(log, (uitest::Log{"QUESTION:key 27"}));
    // The question answered and gone, the talk waits for its event.
    question->Hide();
    log.clear();
    escape();
    escape();
    EXPECT_TRUE(talk->IsVisibleInTree());
    EXPECT_EQ(log, (uitest::Log{"TALK:key 27", "TALK:key 27"}));
    EXPECT_FALSE(system->IsVisibleInTree());
    EXPECT_TRUE(QueuedKeys().empty());
}

// A window of the player's set docked at its side button (hidden, it is
// the button's hover menu). Opened by its hot key it stands free; closed by
// the same key while the pointer rests on it, it stays closed: the hover
// menu does not take it back under the pointer on the next frames. The
// same with the pointer away from it.
class DockedWindow : public uitest::TestWindow {
public:
    DockedWindow() : TestWindow("SKILL_WINDOW", 0, 0, 200, 150) {}
    bool Hide() override {
        TestWindow::Hide();
        SetStateValue(WINDOW_STATE_DOCKED);
        return true;
    }
};

TEST_F(GameInputTest, AWindowClosedByItsHotKeyStaysClosedUnderThePointer) {
    MakePlayer();
    WorldScene* scene = MakeScene();
    auto* panel = m_driver.Add(new uitest::TestWindow("PANEL", 760, 0, 40, 600));
    auto* side = static_cast<CButton*>(m_driver.Mgr().CreateControl("SKILL_SIDE_BUTTON", CONTROL_BUTTON, 0));
    panel->AddChild(side);
    side->SetImage(20, 20, "");
    side->SetPosition(770, 100);
    auto* skills = m_driver.Add(new DockedWindow);
    skills->Hide();
    side->SetLinkedWindow(1, skills, BUTTON_LINK_FOLLOW, 0);
    panel->SetActive(true, false);
    for (const auto& [x, y] : {std::pair{650, 150}, std::pair{300, 400}}) {
        m_driver.MoveTo(300, 400);
        m_driver.Frame();
        ASSERT_FALSE(skills->IsDrawOn());
        ASSERT_EQ(skills->GetX(), 770 - 200) << "closed, it waits beside its button";
        Key('S');
        scene->ProcessInput();
        m_driver.Frame();
        ASSERT_TRUE(skills->IsDrawOn());
        EXPECT_EQ(skills->GetStateValue(), WINDOW_STATE_FREE);
        m_driver.MoveTo(x, y);
        m_driver.Frame();
        Key('S');
        scene->ProcessInput();
        m_driver.Frame(3);
        EXPECT_FALSE(skills->IsDrawOn()) << "closed with the pointer at " << x << ", " << y;
    }
}

// Hot key 2 (Ctrl+W) switches the world map between the lands (0) and the
// far shore (1).
class WorldMapWindow : public uitest::TestWindow, public IItemWorldMapTarget {
public:
    WorldMapWindow() : TestWindow("World_Map_Interface") {}
    void SetMode(int32_t value) override { mode = value; }
    int32_t GetMode() override { return mode; }
    void SetSourceItem(uint32_t) override {}
    int32_t mode = 0;
};

TEST_F(GameInputTest, HotKeyTwoSwitchesTheWorldMapBetweenItsFirstTwoMaps) {
    MakePlayer();
    WorldScene* scene = MakeScene();
    auto* map = m_driver.Add(new WorldMapWindow);
    plat::FakeKeyState keys;
    plat::ScopedKeyState scopedKeys(keys);
    keys.SetKeyDown(plat::VK_CONTROL, true);
    std::vector<int32_t> modes;
    for (int32_t start : {0, 1}) {
        map->mode = start;
        Key('W');
        scene->ProcessInput();
        modes.push_back(map->mode);
    }
    keys.SetKeyDown(plat::VK_CONTROL, false);
    EXPECT_EQ(modes, (std::vector<int32_t>{1, 0}));
}

// The hot keys that show or hide a window keep whether it is shown in the
// option block: the quick slots (Ctrl+Q, byte 9), the chat ('C', byte 11),
// the pet window ('F', byte 20).
TEST_F(GameInputTest, HotKeysKeepWhetherTheirWindowsAreShownInTheOptions) {
    MakePlayer();
    RegisterWindowClass("MSGWIN", [] { return static_cast<CBaseWindow*>(new uitest::TestWindow("MSGWIN")); });
    WorldScene* scene = MakeScene();
    auto* quick = m_driver.Add(new uitest::TestWindow("QuickSlotWindow"));
    auto* pet = m_driver.Add(new uitest::TestWindow("Pet_Interface"));
    CBaseWindow* chat = scene->Windows().Get("MSGWIN");
    ASSERT_NE(chat, nullptr);
    plat::FakeKeyState keys;
    plat::ScopedKeyState scopedKeys(keys);
    struct Case {
        uint32_t key;
        bool ctrl;
        CBaseWindow* window;
        size_t option;
    };
    for (const Case& c : {Case{'Q', true, quick, 9}, Case{'C', false, chat, 11}, Case{'F', false, pet, 20}}) {
        keys.SetKeyDown(plat::VK_CONTROL, c.ctrl);
        for (int press = 0; press < 2; ++press) {
            const bool wasShown = c.window->IsVisibleInTree();
            g_options.SetByte(c.option, 7);
            Key(c.key);
            scene->ProcessInput();
            EXPECT_NE(c.window->IsVisibleInTree(), wasShown) << char(c.key);
            EXPECT_EQ(g_options.GetByte(c.option), wasShown ? 0 : 1) << char(c.key) << " press " << press;
        }
    }
    keys.SetKeyDown(plat::VK_CONTROL, false);
}

TEST_F(GameInputTest, ChatKeysOpenTheChatInputUnlessAnEventHoldsTheInput) {
    MakePlayer();
    RegisterWindowClass("CHATWIN",
                        [] { return static_cast<CBaseWindow*>(new uitest::TestWindow("CHATWIN")); });
    RegisterWindowClass("MSGWIN", [] { return static_cast<CBaseWindow*>(new uitest::TestWindow("MSGWIN")); });
    RegisterWindowClass("SYSTEM_WINDOW",
                        [] { return static_cast<CBaseWindow*>(new uitest::TestWindow("SYSTEM_WINDOW")); });
    CEditMgr edit;
    ASSERT_TRUE(edit.Init(plat::GetMainWindow(), EditSubclassProc));
    CEditMgr* oldEdit = g_pEditMgr;
    g_pEditMgr = &edit;
    WorldScene* scene = MakeScene();
    CBaseWindow* chat = scene->Windows().Get("MSGWIN");
    ASSERT_NE(chat, nullptr);
    chat->Hide();
    // The keypad's slash opens the chat with the command's slash typed.
    Key(plat::VK_DIVIDE);
    scene->ProcessInput();
    EXPECT_TRUE(QueuedKeys().empty());
    EXPECT_TRUE(chat->IsVisibleInTree());
    EXPECT_STREQ(edit.GetText(), "/");
    // While an event runs, Escape opens no system window.
    CBaseWindow* system = scene->Windows().Get("SYSTEM_WINDOW");
    ASSERT_NE(system, nullptr);
    m_sceneEvents.m_current = true;
    Key(plat::VK_ESCAPE);
    scene->ProcessInput();
    EXPECT_FALSE(system->IsVisibleInTree());
    m_sceneEvents.m_current = false;
    for (const char* name : {"CHATWIN", "MSGWIN"}) scene->Windows().Get(name)->Hide();
    Key(plat::VK_ESCAPE);
    scene->ProcessInput();
    EXPECT_TRUE(system->IsVisibleInTree());
    g_pEditMgr = oldEdit;
}

TEST_F(GameInputTest, HotKeysWhoseWindowsAreNotThereAreTakenAndDoNothing) {
    CChar* player = nullptr;
    WorldScene* scene = SceneWithPlayer(&player);
    ASSERT_NE(player, nullptr);
    const auto windows = m_driver.Mgr().Children().Count();
    plat::FakeKeyState keys;
    plat::ScopedKeyState scopedKeys(keys);
    // The web page, the world map, the quick slots, the 1:1 chat, the chat
    // macros, the minimap, the display switch and the side buttons.
    for (int32_t command : {0, 2, 3, 5, 17, 19, 20, 24}) {
        const KeyBinding binding = DefaultKeyBinding(command);
        keys.SetKeyDown(plat::VK_MENU, binding.alt != 0);
        keys.SetKeyDown(plat::VK_CONTROL, binding.ctrl != 0);
        Key(binding.key);
        scene->ProcessInput();
        EXPECT_TRUE(QueuedKeys().empty()) << command;
    }
    EXPECT_EQ(GameSession().QueuedMessages(), 0u);
    EXPECT_EQ(m_driver.Mgr().Children().Count(), windows);  // none made in their place
}

// The main interface as the side-button key sees it.
struct MainInterface : uitest::TestWindow, IMainInterfaceWindow {
    MainInterface() : TestWindow("Z5MAINWIN") {}
    uint8_t style = 2;
    void StartBlink() override {}
    void StopBlink() override {}
    void ShakeItemButton() override {}
    std::pair<int32_t, int32_t> bagButton{-1, -1};  // none shown
    bool GetInventoryButtonPosition(int32_t* x, int32_t* y) override {
        std::tie(*x, *y) = bagButton;
        return bagButton.first >= 0;
    }
    void SetSkillIcon(int32_t) override {}
    void SetStyle(uint8_t s) override { style = s; }
    uint8_t GetStyle() override { return style; }
    void Minimize() override {}
    void Restore() override {}
};

TEST_F(GameInputTest, TheSideButtonKeySwitchesTheirLayoutAndTheOptionFollows) {
    MakePlayer();
    RegisterWindowClass("Z5MAINWIN", [] { return static_cast<CBaseWindow*>(new MainInterface); });
    WorldScene* scene = MakeScene();
    auto* main = dynamic_cast<MainInterface*>(scene->Windows().Get("Z5MAINWIN"));
    ASSERT_NE(main, nullptr);
    plat::FakeKeyState keys;
    plat::ScopedKeyState scopedKeys(keys);
    const KeyBinding binding = DefaultKeyBinding(24);
    keys.SetKeyDown(plat::VK_MENU, binding.alt != 0);
    keys.SetKeyDown(plat::VK_CONTROL, binding.ctrl != 0);
    std::vector<std::pair<uint8_t, uint8_t>> seen;
    for (int i = 0; i < 2; ++i) {
        Key(binding.key);
        scene->ProcessInput();
        seen.emplace_back(main->style, g_options.GetByte(OPTION_SIDE_BUTTON_STYLE));
    }
    EXPECT_EQ(seen, (std::vector<std::pair<uint8_t, uint8_t>>{{4, 1}, {2, 0}}));
}

TEST_F(GameInputTest, DuringAVisualEventOnlyCtrlSAndTheButtonsAreTaken) {
    MakePlayer();
    WorldScene* scene = MakeScene();
    m_sceneEvents.m_running = m_sceneEvents.m_current = true;
    plat::FakeKeyState keys;
    plat::ScopedKeyState scopedKeys(keys);
    keys.SetKeyDown(plat::VK_CONTROL, true);
    Key('S');
    Key(plat::VK_INSERT);
    Key(plat::VK_ESCAPE);
    m_driver.Input().PushInputEvent(INPUT_MOUSE, m_driver.Clock().Milliseconds(), MOUSE_LDOWN, 5, 5, 0);
    scene->ProcessInput();
    EXPECT_EQ(QueuedKeys(), (std::vector<uint32_t>{plat::VK_INSERT, plat::VK_ESCAPE}));
    EXPECT_EQ(Sent(50), 0u);
}

// A button held on the ground walks after the mouse; let go while a visual
// event plays, the walk ends with it, and the player does not follow the
// mouse once the event is over.
TEST_F(GameInputTest, AButtonLetGoDuringAVisualEventEndsTheHeldWalk) {
    CChar* player = nullptr;
    SceneWithPlayer(&player);
    ASSERT_NE(player, nullptr);
    m_driver.SetRestFrame([&] { ProgramFrame(); });
    // The walks the frame's repeat asks for (the character manager takes
    // what came before at the frame's start).
    auto repeatWalks = [&](int32_t x, int32_t y) {
        m_driver.MoveTo(x, y);
        m_driver.Clock().Advance(GAME_REPEAT_INTERVAL_MS + 1);
        ProgramFrame();
        return Walks().size();
    };
    m_driver.Press(0, 120, 70);
    ProgramFrame();
    EXPECT_EQ(repeatWalks(150, 70), 1u) << "the held button walks after the mouse";
    m_sceneEvents.m_running = m_sceneEvents.m_current = true;
    m_driver.Release(0, 150, 70);
    ProgramFrame();
    m_sceneEvents.m_running = m_sceneEvents.m_current = false;
    EXPECT_EQ(repeatWalks(180, 70), 0u);
    EXPECT_EQ(repeatWalks(180, 120), 0u);
}

// The field coming back after a visual event (the server's map change once
// the event's end is reported), as after any map change: until the fade-in
// is over and the map reported ready, the server takes the player for out
// of the field and refuses his walks. A click and the pick-up key in that
// time do nothing; once the field plays, they walk.
TEST_F(GameInputTest, NothingIsWalkedOrPickedUpBeforeTheMapIsReportedReady) {
    CChar* player = nullptr;
    WorldScene* scene = SceneWithPlayer(&player);
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(DropItem(77, 30, 30));
    m_sceneEvents.m_running = m_sceneEvents.m_current = true;
    ProgramFrame();
    m_sceneEvents.m_running = m_sceneEvents.m_current = false;
    scene->OnMapChange(false);
    for (int i = 0; i < 1000 && scene->GetTransitionState() != GAME_MAP_READY; ++i) DrawnFrame(scene);
    ASSERT_EQ(scene->GetTransitionState(), GAME_MAP_READY);
    auto clickAndPickUp = [&] {
        ClickIntoScene(scene, 120, 70);
        Key('Z');
        scene->ProcessInput();
    };
    clickAndPickUp();
    EXPECT_TRUE(Walks().empty());
    EXPECT_TRUE(PickUps().empty());
    EXPECT_FALSE(scene->HasQueuedAction());
    for (int i = 0; i < 1000 && scene->GetTransitionState() != GAME_PLAYING; ++i) DrawnFrame(scene);
    ASSERT_EQ(scene->GetTransitionState(), GAME_PLAYING);
    EXPECT_TRUE(Walks().empty()) << "a press ignored leaves no held walk behind";
    clickAndPickUp();
    using Walk = std::pair<uint32_t, uint32_t>;
    EXPECT_EQ(Walks(), (std::vector<Walk>{{12, 7}, {30, 30}}));
    EXPECT_EQ(PickUps(), std::vector<uint32_t>{77});
}

TEST_F(GameInputTest, ClicksWalkAttackOrStop) {
    CChar* player = nullptr;
    WorldScene* scene = SceneWithPlayer(&player);
    ASSERT_NE(player, nullptr);
    plat::FakeKeyState keys;
    plat::ScopedKeyState scopedKeys(keys);
    using Walk = std::pair<uint32_t, uint32_t>;

    // A plain click on the ground walks there.
    EXPECT_TRUE(scene->HandleGameInput(120, 70, true));
    EXPECT_EQ(Walks(), (std::vector<Walk>{{12, 7}}));
    // Shift never walks: the player turns to the point, unless it is dead.
    keys.SetKeyDown(plat::VK_SHIFT, true);
    scene->HandleGameInput(150, 150, true);
    EXPECT_EQ(Sent(17), 1u);
    player->GetData()->m_motion = MOTION_DEAD;
    scene->HandleGameInput(150, 150, true);
    EXPECT_EQ(Sent(17), 1u);
    player->GetData()->m_motion = MOTION_STAND;
    keys.SetKeyDown(plat::VK_SHIFT, false);
    EXPECT_EQ(Walks().size(), 1u);

    CChar* monster = Make(CHAR_KIND_MONSTER, 60);
    ASSERT_NE(monster, nullptr);
    scene->m_pointedId = 60;
    scene->m_pointedKind = CHAR_KIND_MONSTER;
    // A monster that cannot be attacked is walked to (the clicked tile).
    monster->m_attackable = 0;
    scene->HandleGameInput(30, 40, true);
    EXPECT_EQ(Walks().back(), (Walk{3, 4}));
    // A dead one is neither attacked nor walked to.
    monster->m_attackable = 1;
    monster->GetData()->m_motion = MOTION_DEAD;
    const size_t walks = Walks().size();
    scene->HandleGameInput(30, 40, true);
    EXPECT_EQ(Walks().size(), walks);

    // A running attack: the held-button repeat keeps it, a click by the user stops it.
    monster->GetData()->m_motion = MOTION_STAND;
    scene->QueueAttack(monster, true);
    scene->HandleGameInput(30, 40, false);
    EXPECT_TRUE(scene->m_attack[0]);
    scene->HandleGameInput(30, 40, true);
    EXPECT_FALSE(scene->m_attack[0]);
    // A repeat whose target died stops the attack and goes no further.
    scene->QueueAttack(monster, true);
    monster->GetData()->m_motion = MOTION_DEAD;
    const size_t before = Walks().size();
    scene->HandleGameInput(30, 40, false);
    EXPECT_FALSE(scene->m_attack[0]);
    EXPECT_EQ(Walks().size(), before);
}

// A dash the server pushed the player into, cut short by its cancel, lands
// him where it was to end and leaves him free: the pick-up key then takes
// the item at his feet.
TEST_F(GameInputTest, APickUpAfterADashCutShortIsAskedAtOnce) {
    CChar* player = nullptr;
    WorldScene* scene = SceneWithPlayer(&player);
    ASSERT_NE(player, nullptr);
    const Online online;
    m_mgr->PostRecord(std::make_unique<CCharValueMsg>(CHAR_EVENT_DASH, player->GetCharId(), 0, 30, 12), 0);
    m_mgr->Update();
    CharFrame(player, 33);
    ASSERT_EQ(player->GetData()->m_motion, MOTION_PUSHED);
    auto cancel = std::make_unique<CCancelSkillMsg>();
    cancel->Set(player->GetCharId());
    m_mgr->PostRecord(std::move(cancel), 0);
    m_mgr->Update();
    CharFrame(player, 33);
    EXPECT_EQ(player->GetMapPoint(), std::make_pair(30, 12));
    ASSERT_TRUE(DropItem(78, player->m_cellX + 1, player->m_cellY));
    Key('Z');
    scene->ProcessInput();
    EXPECT_EQ(PickUps(), std::vector<uint32_t>{78});
    EXPECT_FALSE(scene->HasQueuedAction());
}

// A click on a cell the player cannot stand on, through the input queue,
// walks to the nearest free cell the player's controller finds; with no
// field to search the click has nowhere to go.
TEST_F(GameInputTest, AClickOnABlockedCellWalksToTheNearestFreeCell) {
    std::string field = OpenField(16, 16);
    field[field.find("cells\n") + 6 + 17 + 1] = '#';  // cell (1, 1): tiles 4-7 (the scene's (5, 5))
    LoadField(field);
    CChar* player = nullptr;
    WorldScene* scene = SceneWithPlayer(&player);
    ASSERT_NE(player, nullptr);
    auto click = [&](int32_t x, int32_t y) {
        m_driver.MoveTo(x, y);
        ClickIntoScene(scene, x, y);
    };
    using Walk = std::pair<uint32_t, uint32_t>;
    click(55, 55);
    EXPECT_EQ(Walks(), (std::vector<Walk>{{4, 0}})) << "cell (1, 0), the first of the nearest";
    g_pMap = nullptr;
    EXPECT_FALSE(scene->HandleGameInput(55, 55, true));
    g_pMap = &m_field;
    EXPECT_EQ(Walks().size(), 1u);
}

// On a map without battles a monster clicked by the user is asked about
// (request 67) instead of attacked; the held button's repeat does not ask.
TEST_F(GameInputTest, AMonsterClickedOnAMapWithoutBattlesIsAskedAbout) {
    CChar* player = nullptr;
    WorldScene* scene = SceneWithPlayer(&player);
    ASSERT_NE(player, nullptr);
    CChar* monster = Make(CHAR_KIND_MONSTER, 60);
    ASSERT_NE(monster, nullptr);
    scene->m_pointedId = 60;
    scene->m_pointedKind = CHAR_KIND_MONSTER;
    m_field.m_serverAttrFlag = 1;
    m_field.m_attrByte = 1 << 2;  // zone 1: no battles
    ASSERT_TRUE(m_field.IsNoBattleZone());
    const size_t walks = Walks().size();
    EXPECT_TRUE(scene->HandleGameInput(30, 40, true));
    ASSERT_EQ(Sent(67), 1u);
    const std::vector<uint8_t>& ask = GameSession().QueuedMessage(GameSession().QueuedMessages() - 1);
    EXPECT_EQ(ask, (std::vector<uint8_t>{67, 0, 0, 0, 60}));
    EXPECT_EQ(scene->GetAttacksStarted(), 0u);
    EXPECT_EQ(Walks().size(), walks);
    scene->HandleGameInput(30, 40, false);
    EXPECT_EQ(Sent(67), 1u);
}

// A shown box takes the clicks on it before the field: its OK answers the
// game request, and neither that press nor one on the box's body walks the
// player. Beside the box the field takes the click.
TEST_F(GameInputTest, WindowsOverTheFieldTakeTheirClicksFirst) {
    CChar* player = nullptr;
    WorldScene* scene = SceneWithPlayer(&player);
    ASSERT_NE(player, nullptr);
    CMessageBox* box = scene->Windows().GetRequestBox();
    ASSERT_NE(box, nullptr);
    uitest::GiveFaces(box);
    ASSERT_TRUE(scene->ShowGameRequest(77));
    box->SetPosition(100, 100);
    box->UpdateRect();
    auto frame = [&] { ProgramFrame(); };
    // The walk a click asks for waits in the player's controller once the
    // character manager has taken it.
    auto walked = [&] { return !Walks().empty() || player->GetController()->Holder()->PendingCount() > 0; };
    m_driver.Click(0, 150, 105);  // the box's body
    frame();
    EXPECT_FALSE(walked());
    EXPECT_TRUE(box->IsDrawOn());
    CBaseWindow* ok = box->GetOkButton();
    ok->UpdateRect();
    m_driver.MoveTo(ok->GetRect().left + 2, ok->GetRect().top + 2);
    m_driver.Click(0, ok->GetRect().left + 2, ok->GetRect().top + 2);
    frame();
    frame();  // the answer reaches the scene's port
    EXPECT_FALSE(walked());
    ASSERT_GE(GameSession().QueuedMessages(), 1u);
    const std::vector<uint8_t>& answer = GameSession().QueuedMessage(GameSession().QueuedMessages() - 1);
    EXPECT_EQ(answer.back(), 1) << "OK";
    m_driver.MoveTo(120, 70);
    m_driver.Click(0, 120, 70);
    frame();
    EXPECT_TRUE(walked());
}

// The box of a lost connection, answered by a click on its OK in the field,
// ends the program.
TEST_F(GameInputTest, TheLostConnectionBoxsOkEndsTheProgram) {
    CChar* player = nullptr;
    SceneWithPlayer(&player);
    CDisconnectNotice notice;
    notice.Show();
    CMessageBox* box = notice.GetBox();
    ASSERT_NE(box, nullptr);
    uitest::GiveFaces(box);
    box->SetPosition(100, 100);
    CBaseWindow* ok = box->GetOkButton();
    ok->UpdateRect();
    const int32_t x = ok->GetRect().left + 2, y = ok->GetRect().top + 2;
    m_driver.MoveTo(x, y);
    m_driver.Click(0, x, y);
    ProgramFrame();
    EXPECT_FALSE(g_quit);
    ProgramFrame();  // the answer reaches the scene
    EXPECT_TRUE(g_quit);
    g_quit = false;
}

TEST_F(GameInputTest, TheWalkAClickAsksForReachesThePlayersController) {
    CChar* player = nullptr;
    WorldScene* scene = SceneWithPlayer(&player);
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(scene->HandleGameInput(120, 70, true));
    m_mgr->ProcessQueue();
    m_driver.Clock().Advance(33);
    player->UpdateFrame(33, false);
    CCharController* controller = player->GetController();
    EXPECT_TRUE(controller->Holder()->PendingCount() > 0 || player->GetData()->m_motion == MOTION_WALK);
}

TEST_F(GameInputTest, PickUpKeyWalksToTheNearestItemOrPicksItUpWithinReach) {
    CChar* player = nullptr;
    WorldScene* scene = SceneWithPlayer(&player);
    ASSERT_NE(player, nullptr);
    using Walk = std::pair<uint32_t, uint32_t>;
    // No item: nothing.
    Key('Z');
    scene->ProcessInput();
    EXPECT_TRUE(Walks().empty());
    EXPECT_TRUE(PickUps().empty());
    EXPECT_TRUE(QueuedKeys().empty());

    // Far: the walk to its tile with the pick-up queued, and the pick-up.
    ASSERT_TRUE(DropItem(77, 30, 30));
    Key('Z');
    scene->ProcessInput();
    EXPECT_EQ(Walks(), (std::vector<Walk>{{30, 30}}));
    EXPECT_EQ(PickUps(), std::vector<uint32_t>{77});
    EXPECT_TRUE(scene->HasQueuedAction());
    // The item goes before the player gets there: the repeat ends the pick-up.
    ItemGone(77);
    EXPECT_TRUE(scene->HandleGameInput(0, 0, false));
    EXPECT_FALSE(scene->HasQueuedAction());
    EXPECT_EQ(Walks().size(), 1u);

    // Within reach: the pick-up alone, with a server only.
    ASSERT_TRUE(DropItem(78, player->m_cellX, player->m_cellY));
    EXPECT_TRUE(scene->PickUpNearestItem());
    EXPECT_EQ(PickUps().size(), 1u);
    g_config.m_useServer = true;
    EXPECT_TRUE(scene->PickUpNearestItem());
    g_config.m_useServer = false;
    EXPECT_EQ(PickUps(), (std::vector<uint32_t>{77, 78}));
    EXPECT_EQ(Walks().size(), 1u);
    EXPECT_FALSE(scene->HasQueuedAction());
}

// A far pick-up goes to the player's actor once: the repeats of the queued
// pick-up keep the walk going and ask nothing more, so that the server gets
// one request for the item (a second would find nothing there).
TEST_F(GameInputTest, AFarPickUpIsAskedOnceWhileTheRepeatWalksOn) {
    CChar* player = nullptr;
    WorldScene* scene = SceneWithPlayer(&player);
    ASSERT_NE(player, nullptr);
    const Online online;
    ASSERT_TRUE(DropItem(77, 30, 30));
    Key('Z');
    scene->ProcessInput();
    EXPECT_EQ(PickUps(), std::vector<uint32_t>{77});
    for (int repeat = 0; repeat < 3; ++repeat) EXPECT_TRUE(scene->HandleGameInput(0, 0, false));
    EXPECT_EQ(PickUps(), std::vector<uint32_t>{77});
    EXPECT_TRUE(scene->HasQueuedAction());
    // Arrived within reach: the repeat ends the queue without asking again.
    ItemGone(77);
    ASSERT_TRUE(DropItem(77, player->m_cellX, player->m_cellY));
    EXPECT_TRUE(scene->HandleGameInput(0, 0, false));
    EXPECT_EQ(PickUps(), std::vector<uint32_t>{77});
    EXPECT_FALSE(scene->HasQueuedAction());
    // A new press of the key asks again.
    Key('Z');
    scene->ProcessInput();
    EXPECT_EQ(PickUps(), (std::vector<uint32_t>{77, 77}));
}

// The pick-up key pressed while the player reels from a hit is not lost:
// the pick-up waits, and the repeat asks for the item within reach, or
// walks to one farther off, once the player may act.
TEST_F(GameInputTest, APickUpPressedDuringAHitGoesOnWhenTheHitIsOver) {
    CChar* player = nullptr;
    WorldScene* scene = SceneWithPlayer(&player);
    ASSERT_NE(player, nullptr);
    const Online online;
    using Walk = std::pair<uint32_t, uint32_t>;
    auto reel = [&] {
        player->GetAction()->TakeHit();
        ASSERT_EQ(player->GetData()->m_motion, uint32_t(MOTION_HIT));
    };
    auto recover = [&] {
        for (int frame = 0; frame < 300 && player->GetData()->m_motion == MOTION_HIT; ++frame) {
            m_driver.Clock().Advance(33);
            player->UpdateFrame(33, false);
        }
        ASSERT_NE(player->GetData()->m_motion, uint32_t(MOTION_HIT));
    };

    // Within reach: nothing goes out while reeling; the repeat after it asks.
    ASSERT_TRUE(DropItem(78, player->m_cellX + 1, player->m_cellY));
    reel();
    Key('Z');
    scene->ProcessInput();
    EXPECT_TRUE(scene->HasQueuedAction());
    EXPECT_TRUE(scene->HandleGameInput(0, 0, false));
    EXPECT_TRUE(PickUps().empty());
    recover();
    EXPECT_TRUE(scene->HandleGameInput(0, 0, false));
    EXPECT_EQ(PickUps(), std::vector<uint32_t>{78});
    EXPECT_FALSE(scene->HasQueuedAction());
    EXPECT_TRUE(Walks().empty());

    // Farther off: no walk while reeling; the repeat after it walks there.
    ItemGone(78);
    ASSERT_TRUE(DropItem(79, 30, 30));
    reel();
    Key('Z');
    scene->ProcessInput();
    EXPECT_TRUE(Walks().empty());
    EXPECT_TRUE(scene->HasQueuedAction());
    recover();
    EXPECT_TRUE(scene->HandleGameInput(0, 0, false));
    EXPECT_EQ(Walks(), (std::vector<Walk>{{30, 30}}));
    EXPECT_TRUE(scene->HasQueuedAction());
}

TEST_F(GameInputTest, AnItemTheServerDropsIsNamedWhenPointedAndPickedUpByTheKey) {
    scenetest::ScopedFieldCursor fieldCursor;
    CChar* player = nullptr;
    WorldScene* scene = PointAtAPotion(fieldCursor.cursor, &player);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ((std::pair{scene->GetPointedId(), scene->GetPointedKind()}),
              (std::pair{4242, POINTED_MAP_OBJECT}));

    // The pick-up key walks the player there, which then asks for it by its object id.
    Key('Z');
    scene->ProcessInput();
    EXPECT_EQ(Walks(), (std::vector<std::pair<uint32_t, uint32_t>>{{20, 10}}));
    EXPECT_EQ(PickUps(), std::vector<uint32_t>{4242});
    m_mgr->ProcessQueue();
    auto asked = [&] {
        std::vector<std::string> out;
        for (const std::string& request : m_requests.sent)
            if (request.rfind("7 ", 0) == 0) out.push_back(request);
        return out;
    };
    for (int frame = 0; frame < 1500 && asked().empty(); ++frame) {
        m_driver.Clock().Advance(33);
        player->UpdateFrame(33, false);
    }
    EXPECT_EQ(asked(), std::vector<std::string>{"7 4242"});
    EXPECT_LE(std::abs(player->m_cellX - 20), 4);
}

// Leaving the field with the pointer resting on something named takes its
// label off the cursor at once: the fade-out no longer follows the pointer,
// and a label left standing showed over the title's sky and the character
// screens, where it kept the creation window's hints from showing.
TEST_F(GameInputTest, LeavingTheFieldTakesTheLabelUnderThePointer) {
    scenetest::ScopedFieldCursor fieldCursor;
    CCursor& cursor = fieldCursor.cursor;
    CChar* player = nullptr;
    WorldScene* scene = PointAtAPotion(cursor, &player);
    ASSERT_NE(scene, nullptr);
    scene->LeaveToTitleScene();
    scene->UpdatePointedTarget();
    scene->UpdateCursorTarget();
    EXPECT_FALSE(cursor.Pointed().m_present);
    EXPECT_EQ(cursor.BuildLabel().m_text, "");
    cursor.Show();  // as the title shows it again
    EXPECT_EQ(cursor.BuildLabel().m_text, "");
}

// With nothing else pointed, a named placed object under the mouse labels
// the cursor (kind 10); an unnamed one leaves it bare.
TEST_F(GameInputTest, ANamedPlacedObjectUnderTheMouseLabelsTheCursor) {
    scenetest::ScopedFieldCursor fieldCursor;
    CCursor& cursor = fieldCursor.cursor;
    CChar* player = nullptr;
    WorldScene* scene = SceneWithPlayer(&player);
    ASSERT_NE(player, nullptr);
    scene->SetTransitionState(GAME_PLAYING);
    CFieldObjectMsg door;
    door.Set(900, 0, 0, 20, 20, 24, 22, 1, 0, uint16_t(chartest::kCharAni), 0, 0, 0, 0,
             PLACED_OBJECT_WALK_ONTO, "Cellar door");
    m_field.HandleMessage(door);
    MapServerObject* object = m_field.GetMapData()->FindObjectById(900);
    ASSERT_NE(object, nullptr);
    scene->placed = {object};
    m_driver.Input().m_mouseX = 215;
    m_driver.Input().m_mouseY = 205;
    scene->m_pointedId = -1;
    scene->UpdateCursorTarget();
    EXPECT_EQ(cursor.Pointed().m_kind, POINTED_KIND_EVENT_OBJECT);
    EXPECT_EQ(cursor.Pointed().m_id, 900u);
    EXPECT_EQ(cursor.BuildLabel().m_text, "Cellar door");
    object->m_name[0] = 0;
    scene->UpdateCursorTarget();
    EXPECT_FALSE(cursor.Pointed().m_present);
    scene->placed.clear();
}

// An item the server moves into the field's slots (message 90) leaves the
// ground and flies from where it lay on the screen, up in an arc, to the
// main interface's bag button; there it is gone, 30 frames on.
TEST_F(GameInputTest, AnItemMovedIntoTheFieldSlotsFliesIntoTheBag) {
    CChar* player = nullptr;
    RegisterWindowClass("Z5MAINWIN", [] { return static_cast<CBaseWindow*>(new MainInterface); });
    WorldScene* scene = SceneWithPlayer(&player);
    ASSERT_NE(player, nullptr);
    auto* main = dynamic_cast<MainInterface*>(scene->Windows().Get("Z5MAINWIN"));
    ASSERT_NE(main, nullptr);
    main->bagButton = {700, 100};
    CItemObject* item = DropItem(4242, 20, 10);
    ASSERT_NE(item, nullptr);
    CObjectToFieldMsg moved;
    moved.Set(4242, 20, 10);
    m_field.HandleMessage(moved);
    EXPECT_EQ(m_field.FindFieldObject(4242), nullptr);
    ASSERT_EQ(m_field.GetFieldSlot(0), item);
    EXPECT_EQ(item->GetState(), uint32_t(ITEM_GROUND_FRAME));
    EXPECT_EQ(item->GetMapPoint(), (std::pair<int32_t, int32_t>{-1, -1})) << "no longer on the ground";
    auto* icon = dynamic_cast<CItemIcon*>(item);
    ASSERT_NE(icon, nullptr);
    const std::pair<int32_t, int32_t> start{icon->GetPositionX(), icon->GetPositionY()};
    // Halfway (frame 15 of 30): between the two, 150 pixels above their middle.
    m_driver.Clock().Advance(15 * 33);
    m_field.Update();
    ASSERT_EQ(m_field.GetFieldSlot(0), item);
    EXPECT_EQ(icon->GetPositionX(), (start.first + 705) / 2);
    EXPECT_EQ(icon->GetPositionY(), (start.second + 110) / 2 - 150);
    // At frame 30 it stands on the button; after it, it is gone.
    m_driver.Clock().Advance(15 * 33);
    m_field.Update();
    ASSERT_EQ(m_field.GetFieldSlot(0), item);
    EXPECT_EQ(std::make_pair(icon->GetPositionX(), icon->GetPositionY()), std::make_pair(705, 110));
    m_driver.Clock().Advance(33);
    m_field.Update();
    EXPECT_EQ(m_field.GetFieldSlot(0), nullptr) << "landed in the bag";
}

TEST_F(GameInputTest, PlacedObjectsAreWalkedOntoBeforeTheirRequest) {
    CChar* player = nullptr;
    WorldScene* scene = SceneWithPlayer(&player);
    ASSERT_NE(player, nullptr);
    using Walk = std::pair<uint32_t, uint32_t>;
    auto door = Placed(900, PLACED_OBJECT_WALK_ONTO, 20, 20, 24, 22);  // stands on (22, 21)
    auto well = Placed(901, PLACED_OBJECT_ROD, 30, 30, 30, 30);
    scene->placed = {door.get(), well.get()};
    auto storeOpens = [&] {
        std::vector<uint32_t> ids;
        for (size_t i = 0; i < GameSession().QueuedMessages(); ++i) {
            const std::vector<uint8_t> m = GameSession().QueuedMessage(i);
            if (m.size() == 5 && m[0] == 67)
                ids.push_back(uint32_t(m[1]) << 24 | m[2] << 16 | m[3] << 8 | m[4]);  // network order
        }
        return ids;
    };

    // A click on the walk-onto object walks to its tile; the request waits
    // for the player to stand there.
    EXPECT_TRUE(scene->HandleGameInput(215, 205, true));
    EXPECT_EQ(Walks(), (std::vector<Walk>{{22, 21}}));
    EXPECT_TRUE(scene->HasQueuedAction());
    EXPECT_TRUE(scene->HandleGameInput(0, 0, false));
    EXPECT_TRUE(storeOpens().empty());
    EXPECT_EQ(Walks().size(), 1u);
    player->m_cellX = 22;
    player->m_cellY = 21;
    EXPECT_TRUE(scene->HandleGameInput(0, 0, false));
    EXPECT_EQ(storeOpens(), std::vector<uint32_t>{900});
    EXPECT_FALSE(scene->HasQueuedAction());

    // An object of the other kind is no destination: the click walks to its point.
    EXPECT_TRUE(scene->HandleGameInput(305, 305, true));
    EXPECT_EQ(Walks().back(), (Walk{30, 30}));
    EXPECT_FALSE(scene->HasQueuedAction());

    // On the way, a click by the user goes elsewhere; the repeat after the
    // object has gone ends the action without a request.
    player->m_cellX = player->m_cellY = 10;
    scene->HandleGameInput(215, 205, true);
    EXPECT_TRUE(scene->HasQueuedAction());
    scene->HandleGameInput(120, 70, true);
    EXPECT_EQ(Walks().back(), (Walk{12, 7}));
    EXPECT_FALSE(scene->HasQueuedAction());
    scene->HandleGameInput(215, 205, true);
    scene->placed = {well.get()};
    EXPECT_TRUE(scene->HandleGameInput(0, 0, false));
    EXPECT_FALSE(scene->HasQueuedAction());
    EXPECT_EQ(storeOpens(), std::vector<uint32_t>{900});

    // Flag B (the rod's object) goes out on a right click once the player is there.
    scene->QueueActionB(901);
    EXPECT_TRUE(scene->HandleRightClick(0, 0));
    EXPECT_TRUE(scene->HasQueuedAction());
    player->m_cellX = player->m_cellY = 30;
    EXPECT_TRUE(scene->HandleRightClick(0, 0));
    EXPECT_EQ(storeOpens(), (std::vector<uint32_t>{900, 901}));
    EXPECT_FALSE(scene->HasQueuedAction());
    scene->placed.clear();
}

TEST_F(GameInputTest, AnItemUnderTheMouseIsPointedKeptAndPickedUp) {
    CChar* player = nullptr;
    WorldScene* scene = SceneWithPlayer(&player);
    ASSERT_NE(player, nullptr);
    CItemObject* item = DropItem(77, 30, 30);
    ASSERT_NE(item, nullptr);
    // Its picture: 20 pixels wide, from 20 above its point down to it.
    const int32_t x = item->GetAniObject()->m_screenX, y = item->GetAniObject()->m_screenY;
    CInputMgr& input = m_driver.Input();
    auto hover = [&](int32_t dx, int32_t dy) {
        input.m_mouseX = x + dx;
        input.m_mouseY = y + dy;
        scene->UpdatePointedTarget();
        return std::pair<int32_t, int32_t>{scene->GetPointedId(), scene->GetPointedKind()};
    };
    using Pointed = std::pair<int32_t, int32_t>;
    EXPECT_EQ(hover(5, -5), (Pointed{77, POINTED_MAP_OBJECT}));
    // Kept within the widened box (20 pixels each side of a small one), lost beyond it.
    EXPECT_EQ(hover(28, 18), (Pointed{77, POINTED_MAP_OBJECT}));
    EXPECT_EQ(input.m_mouseX, x + 28);  // the mouse stays where it is while option 7 is off
    g_options.SetByte(7, 1);
    EXPECT_EQ(hover(5, -5), (Pointed{77, POINTED_MAP_OBJECT}));
    EXPECT_EQ((std::pair{input.m_mouseX, input.m_mouseY}), (std::pair{x, y - 10}));  // the box's centre
    g_options.SetByte(7, 0);
    EXPECT_EQ(hover(35, 0), (Pointed{-1, -1}));
    // A click on the pointed item walks to it and asks for the pick-up.
    hover(0, -10);
    EXPECT_TRUE(scene->HandleGameInput(0, 0, true));
    EXPECT_EQ(Walks(), (std::vector<std::pair<uint32_t, uint32_t>>{{30, 30}}));
    EXPECT_EQ(PickUps(), std::vector<uint32_t>{77});
    // The item going away ends the pointing.
    ItemGone(77);
    EXPECT_EQ(hover(0, -10), (Pointed{-1, -1}));
}

// An item aimed at a thing lying on the field (pointer over it, a rest, the
// press) names that thing by its object id in the use request, and the aim ends.
TEST_F(GameInputTest, AnItemAimedAtAThingOnTheFieldNamesItsObjectId) {
    CChar* player = nullptr;
    WorldScene* scene = SceneWithPlayer(&player);
    ASSERT_NE(player, nullptr);
    CItemObject* lying = DropItem(0x01020304, 30, 30);
    ASSERT_NE(lying, nullptr);
    std::unique_ptr<CItemObject> oil(m_items->CreateItem(kOilItem));
    ASSERT_NE(oil, nullptr);
    oil->SetSlotIndex(4);
    scene->aimed = oil.get();
    const Online online;
    scene->BeginItemAiming(4, 1, 0, 0);
    const int32_t x = lying->GetAniObject()->m_screenX, y = lying->GetAniObject()->m_screenY - 10;
    m_driver.MoveTo(x, y);
    ProgramFrame();
    ASSERT_EQ(scene->GetPointedKind(), POINTED_MAP_OBJECT);
    m_driver.Click(0, x, y);
    ProgramFrame();
    EXPECT_EQ(m_requests.sent, std::vector<std::string>{"28 4 01020304"});
    EXPECT_EQ(scene->GetActionMode(), 0);
    EXPECT_TRUE(PickUps().empty());  // used on, not picked up
}

// An NPC out of reach is walked toward: the player stops as far short of it
// on the way as two bodies keep apart (four tiles), never on the NPC's own tile.
TEST_F(GameInputTest, AnNpcBeyondBothRadiiAndTwelvePixelsIsWalkedTo) {
    LoadField(OpenField(8, 8));
    CChar* player = MakePlayer();
    ASSERT_NE(player, nullptr);
    WorldScene* scene = MakeScene();
    scene->ProcessInput();
    CChar* guard = Make(CHAR_KIND_NPC, 50, chartest::kNpcRes);
    ASSERT_NE(guard, nullptr);
    guard->SetPosition(16 * 24, 10 * 12, 0);
    ASSERT_EQ(player->m_cellX, 10);
    ASSERT_EQ(guard->m_cellX, 16);
    scene->m_pointedId = 50;
    scene->m_pointedKind = CHAR_KIND_NPC;
    scene->HandleGameInput(0, 0, true);
    ASSERT_EQ(Walks().size(), 1u);
    EXPECT_EQ(Walks().back(), (std::pair<uint32_t, uint32_t>{12, 10}));
    EXPECT_EQ(Sent(67), 1u);
    // An NPC without functions talks, asked (by the scene's frame) once the
    // walk has brought the player within reach, and once.
    EXPECT_EQ(Sent(20), 0u);
    scene->AskQueuedTalk();
    EXPECT_EQ(Sent(20), 0u);
    guard->m_x = player->m_x + 10;
    scene->AskQueuedTalk();
    EXPECT_EQ(Sent(20), 1u);
    scene->AskQueuedTalk();
    EXPECT_EQ(Sent(20), 1u);
    scene->HandleGameInput(0, 0, true);
    EXPECT_EQ(Walks().size(), 1u);  // close enough: no walk
    EXPECT_EQ(Sent(67), 2u);
    EXPECT_EQ(Sent(20), 2u);  // and the talk at once
    // The held button's repeat does not talk to the NPC again: it walks to the point.
    scene->HandleGameInput(0, 0, false);
    EXPECT_EQ(Sent(67), 2u);
    EXPECT_EQ(Walks().size(), 2u);
    // Where the walk to the NPC ends the player is still beyond both radii and
    // 12 pixels, but as near as a walk brings him: a click there takes no step
    // and he turns to the NPC.
    guard->SetPosition(16 * 24, 10 * 12, 0);
    player->SetPosition(12 * 24, 10 * 12, 0);
    ASSERT_EQ(player->m_cellX, 12);
    const uint8_t toGuard =
        uint8_t(GetDirection(float(player->m_x), float(player->m_y), float(guard->m_x), float(guard->m_y)));
    player->SetDirection(uint8_t((toGuard + 4) % 8));
    scene->HandleGameInput(0, 0, true);
    EXPECT_EQ(Walks().size(), 2u);
    EXPECT_EQ(player->m_direction, toGuard) << "the player who walked up does not turn to the NPC";
}

// A talk asked of a far NPC whom the walk does not bring within reach (his
// way blocked): it waits while the player walks, however many frames that
// takes, and goes once he has stopped, the walk having had its frames to begin.
TEST_F(GameInputTest, AFarTalkGoesOnceTheWalkHasStoppedShortOfTheNpc) {
    LoadField(OpenField(8, 8));
    CChar* player = MakePlayer();
    ASSERT_NE(player, nullptr);
    ASSERT_NE(player->GetData(), nullptr);
    WorldScene* scene = MakeScene();
    scene->ProcessInput();
    CChar* guard = Make(CHAR_KIND_NPC, 50, chartest::kNpcRes);
    ASSERT_NE(guard, nullptr);
    guard->SetPosition(16 * 24, 10 * 12, 0);
    scene->m_pointedId = 50;
    scene->m_pointedKind = CHAR_KIND_NPC;
    scene->HandleGameInput(0, 0, true);
    ASSERT_EQ(Walks().size(), 1u);
    // The walk under way: no talk, frame after frame.
    player->GetData()->m_motion = MOTION_WALK;
    for (int frame = 0; frame < 20; ++frame) scene->AskQueuedTalk();
    EXPECT_EQ(Sent(20), 0u);
    // Stopped short of him: the talk goes, once.
    player->GetData()->m_motion = MOTION_STAND;
    scene->AskQueuedTalk();
    EXPECT_EQ(Sent(20), 1u);
    scene->AskQueuedTalk();
    EXPECT_EQ(Sent(20), 1u);
    // Asked again, the frames right after the click are the walk's to begin:
    // a player not yet under way is not taken for one who stopped.
    scene->HandleGameInput(0, 0, true);
    scene->AskQueuedTalk();
    scene->AskQueuedTalk();
    EXPECT_EQ(Sent(20), 1u);
    // A click of the player's own gives the waiting talk up.
    scene->m_pointedId = -1;
    scene->m_pointedKind = -1;
    scene->HandleGameInput(0, 0, true);
    for (int frame = 0; frame < 10; ++frame) scene->AskQueuedTalk();
    EXPECT_EQ(Sent(20), 1u);
}

// A player's click on an NPC out of reach, through the input queue: the
// pointer rests on the NPC, then presses and lets go. The player walks to
// where he can talk to it (as far short of it as two bodies keep apart),
// not onto the NPC's own tile.
TEST_F(GameInputTest, APlayersClickOnAnNpcOutOfReachWalksToWhereHeCanTalk) {
    NpcInView view;
    ASSERT_TRUE(PutNpcInView(&view));
    WorldScene* scene = view.scene;
    CChar* guard = view.npc;
    ASSERT_EQ(view.player->m_cellX, 10);
    ASSERT_FALSE(scene->IsAtApproach(guard));
    m_driver.MoveTo(view.x, view.y);
    DrawnFrame(scene);  // the pointer rests on the NPC
    ASSERT_EQ(scene->GetPointedId(), 50);
    ClickIntoScene(scene, view.x, view.y);
    using Walk = std::pair<uint32_t, uint32_t>;
    ASSERT_EQ(Walks().size(), 1u);
    EXPECT_NE(Walks().back(), (Walk{uint32_t(guard->m_cellX), uint32_t(guard->m_cellY)}));
    EXPECT_EQ(Walks().back(), (Walk{12, 20}));
}

// The pointer rests on open ground, then comes onto the NPC and presses in
// the same frame, as a quick hand does: the press is the NPC's (the player
// walks to where he can talk), not the ground's the last frame pointed at.
TEST_F(GameInputTest, APressInTheFrameOfItsMoveActsOnTheNpcUnderIt) {
    NpcInView view;
    ASSERT_TRUE(PutNpcInView(&view));
    WorldScene* scene = view.scene;
    m_driver.MoveTo(view.x - 100, view.y + 60);
    DrawnFrame(scene);
    ASSERT_EQ(scene->GetPointedId(), -1);
    const plat::LParam at = plat::MakeLParam(view.x, view.y);
    plat::PostMessage(plat::WM_MOUSEMOVE, 0, at);
    plat::PostMessage(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, at);
    plat::PostMessage(plat::WM_LBUTTONUP, 0, at);
    const bool wasActive = std::exchange(g_active, true);
    m_driver.Deliver();
    scene->ProcessInput();
    g_active = wasActive;
    using Walk = std::pair<uint32_t, uint32_t>;
    ASSERT_EQ(Walks().size(), 1u);
    EXPECT_EQ(Walks().back(), (Walk{12, 20}));
}

// The pointer resting on a window over an NPC points at nothing of the
// field: the NPC's name label, which the cursor draws over everything, and
// the targeting mark stay away. The NPC is pointed again once the window
// hides.
TEST_F(GameInputTest, TheFieldUnderAWindowIsNotPointed) {
    CursorOverWindows marked(m_driver.Mgr());
    CCursor& cursor = marked.field.cursor;
    NpcInView view;
    ASSERT_TRUE(PutNpcInView(&view));
    const int32_t x = view.x, y = view.y;
    m_driver.MoveTo(x, y);
    DrawnFrame(view.scene);
    ASSERT_EQ(view.scene->GetPointedId(), 50);
    ASSERT_TRUE(cursor.Pointed().m_present);
    // A window opens over him, under the resting pointer.
    auto* window = m_driver.Add(new uitest::TestWindow("BAG", x - 60, y - 60, 120, 120));
    m_driver.MoveTo(x + 1, y);
    DrawnFrame(view.scene);
    EXPECT_EQ(view.scene->GetPointedId(), -1);
    EXPECT_FALSE(cursor.Pointed().m_present);
    window->Hide();
    m_driver.MoveTo(x, y);
    DrawnFrame(view.scene);
    EXPECT_EQ(view.scene->GetPointedId(), 50);
    EXPECT_TRUE(cursor.Pointed().m_present);
}

// The same for a named placed object (a door): under a window it labels
// nothing, as the cursor would draw its name over the window.
TEST_F(GameInputTest, APlacedObjectUnderAWindowLabelsNothing) {
    CursorOverWindows marked(m_driver.Mgr());
    CCursor& cursor = marked.field.cursor;
    NpcInView view;
    ASSERT_TRUE(PutNpcInView(&view));
    CFieldObjectMsg door;
    door.Set(900, 0, 0, 5, 5, 7, 7, 1, 0, uint16_t(chartest::kCharAni), 0, 0, 0, 0, PLACED_OBJECT_WALK_ONTO,
             "Cellar door");
    m_field.HandleMessage(door);
    MapServerObject* object = m_field.GetMapData()->FindObjectById(900);
    ASSERT_NE(object, nullptr);
    view.scene->placed = {object};
    struct Clear {
        WorldScene* scene;
        ~Clear() { scene->placed.clear(); }
    } clear{view.scene};
    const int32_t x = 62, y = 64;  // on the door's tiles, off the NPC
    m_driver.MoveTo(x, y);
    DrawnFrame(view.scene);
    ASSERT_EQ(cursor.Pointed().m_kind, POINTED_KIND_EVENT_OBJECT);
    ASSERT_EQ(cursor.BuildLabel().m_text, "Cellar door");
    auto* window = m_driver.Add(new uitest::TestWindow("BAG", x - 40, y - 40, 100, 100));
    m_driver.MoveTo(x + 1, y);
    DrawnFrame(view.scene);
    EXPECT_FALSE(cursor.Pointed().m_present);
    window->Hide();
    m_driver.MoveTo(x, y);
    DrawnFrame(view.scene);
    EXPECT_EQ(cursor.Pointed().m_kind, POINTED_KIND_EVENT_OBJECT);
}

class BoardWindow : public uitest::TestWindow {
public:
    BoardWindow() : TestWindow("FORTRESS_BOARD_WIN") {}
    int32_t GetWidth() override { return 120; }
    int32_t GetHeight() override { return 80; }
};

TEST_F(GameInputTest, AnNpcWithTheFortressFunctionOpensTheBoardCentred) {
    RegisterWindowClass("FORTRESS_BOARD_WIN", [] { return static_cast<CBaseWindow*>(new BoardWindow); });
    CChar* player = nullptr;
    WorldScene* scene = SceneWithPlayer(&player);
    ASSERT_NE(player, nullptr);
    auto* keeper = dynamic_cast<CNpcChar*>(Make(CHAR_KIND_NPC, 50, chartest::kNpcRes));
    ASSERT_NE(keeper, nullptr);
    keeper->m_functionFlags = 1u << NPC_FUNCTION_FORTRESS_BOARD;
    keeper->m_x = player->m_x + 60;
    keeper->m_y = player->m_y;
    scene->m_pointedId = 50;
    scene->m_pointedKind = CHAR_KIND_NPC;
    for (int click = 0; click < 2; ++click) {
        scene->HandleGameInput(0, 0, true);
        CBaseWindow* board = g_pWindowMgr->FindWindowByName("FORTRESS_BOARD_WIN", 0, true);
        ASSERT_NE(board, nullptr);
        EXPECT_TRUE(board->IsVisibleInTree());
        const CDisplaySettings& screen = GetDisplaySettings();
        EXPECT_EQ(board->GetX(), (screen.screenWidth - 120) / 2);
        EXPECT_EQ(board->GetY(), (screen.screenHeight - 80) / 2);
        board->Hide();
    }
    // One board, found the second time; no talk and no walk.
    EXPECT_EQ(Sent(67), 2u);
    EXPECT_EQ(Sent(20), 0u);
    EXPECT_TRUE(Walks().empty());
}

class TelescopeWindow : public uitest::TestWindow, public ITelescopeView {
public:
    TelescopeWindow() : TestWindow("Telescope_View_Window") {}
    void WarpCursor(uint32_t viewId) override {
        views.push_back(viewId);
        Show();
    }
    std::vector<uint32_t> views;
};

TEST_F(GameInputTest, ATelescopeNpcOpensItsViewInsteadOfTalking) {
    RegisterWindowClass("Telescope_View_Window",
                        [] { return static_cast<CBaseWindow*>(new TelescopeWindow); });
    CChar* player = nullptr;
    WorldScene* scene = SceneWithPlayer(&player);
    ASSERT_NE(player, nullptr);
    auto* telescope = dynamic_cast<TelescopeWindow*>(scene->Windows().Get("Telescope_View_Window"));
    auto* npc = dynamic_cast<CNpcChar*>(Make(CHAR_KIND_NPC, 50, chartest::kNpcRes));
    ASSERT_TRUE(telescope && npc);
    npc->m_functionByte = 2;  // the telescope bit of the byte after the function flags
    npc->m_x = player->m_x + 60;
    npc->m_y = player->m_y;
    scene->m_pointedId = 50;
    scene->m_pointedKind = CHAR_KIND_NPC;
    scene->HandleGameInput(0, 0, true);
    EXPECT_EQ(telescope->views, (std::vector<uint32_t>{chartest::kNpcRes}));
    EXPECT_TRUE(scene->IsTelescopeOn());
    EXPECT_EQ(Sent(20), 0u);  // no talk
}

class MenuWindow : public uitest::TestWindow, public IFunctionMenu {
public:
    explicit MenuWindow(const char* name) : TestWindow(name) {}
    uint32_t GetTargetId() override { return target; }
    void SetTarget(uint32_t charId, const char*) override { target = charId; }
    bool IsOpen() override { return IsDrawOn(); }
    uint32_t target = 0;
};

TEST_F(GameInputTest, FunctionMenusAreAimedAtTheCharacterTheyServe) {
    RegisterWindowClass("NPC_FUNCTION_SELECT_WIN",
                        [] { return static_cast<CBaseWindow*>(new MenuWindow("NPC_FUNCTION_SELECT_WIN")); });
    RegisterWindowClass("PC_FUNCTION_SELECT_WIN",
                        [] { return static_cast<CBaseWindow*>(new MenuWindow("PC_FUNCTION_SELECT_WIN")); });
    CChar* player = nullptr;
    WorldScene* scene = SceneWithPlayer(&player);
    ASSERT_NE(player, nullptr);
    auto* npcMenu = dynamic_cast<MenuWindow*>(scene->Windows().Get("NPC_FUNCTION_SELECT_WIN"));
    auto* pcMenu = dynamic_cast<MenuWindow*>(scene->Windows().Get("PC_FUNCTION_SELECT_WIN"));
    ASSERT_TRUE(npcMenu && pcMenu);
    CChar* guard = Make(CHAR_KIND_NPC, 50, chartest::kNpcRes);
    CChar* other = Make(CHAR_KIND_NPC, 51, chartest::kNpcRes);
    CChar* someone = Make(CHAR_KIND_PLAYER, 60);
    ASSERT_TRUE(guard && other && someone);

    // A right click on an NPC: its service opened once, the menu aimed at it
    // and left hidden: the server's answer shows it with the NPC's icons.
    scene->m_pointedId = 50;
    scene->m_pointedKind = CHAR_KIND_NPC;
    EXPECT_TRUE(scene->HandleRightClick(0, 0));
    EXPECT_EQ(npcMenu->target, 50u);
    EXPECT_FALSE(npcMenu->IsVisibleInTree());
    npcMenu->Show();  // the answer came
    scene->HandleRightClick(0, 0);
    EXPECT_EQ(Sent(5), 1u);
    EXPECT_TRUE(npcMenu->IsVisibleInTree());
    // Another NPC: the menu, still holding the first one's icons, goes away
    // until the second one's answer.
    scene->m_pointedId = 51;
    scene->HandleRightClick(0, 0);
    EXPECT_EQ(Sent(5), 2u);
    EXPECT_EQ(npcMenu->target, 51u);
    EXPECT_FALSE(npcMenu->IsVisibleInTree());
    npcMenu->Show();
    // A left click on an NPC that only talks puts the menu away.
    scene->HandleGameInput(0, 0, true);
    EXPECT_FALSE(npcMenu->IsVisibleInTree());

    // Alt-click on a player walked toward: the player menu on it.
    plat::FakeKeyState keys;
    plat::ScopedKeyState scopedKeys(keys);
    scene->QueueCharacterAction(someone);
    scene->m_pointedId = scene->m_pointedKind = -1;
    keys.SetKeyDown(plat::VK_MENU, true);
    EXPECT_TRUE(scene->HandleGameInput(0, 0, true));
    EXPECT_EQ(pcMenu->target, 60u);
    EXPECT_TRUE(pcMenu->IsVisibleInTree());

    // Shift over a player kept pointed: the player menu on it.
    CChar* rival = Make(CHAR_KIND_PLAYER, 61);
    ASSERT_NE(rival, nullptr);
    rival->m_attackable = 1;
    const AniRect box = rival->GetAniObject()->GetBounds(false, false);
    m_driver.Input().m_mouseX = (box.left + box.right) / 2;
    m_driver.Input().m_mouseY = (box.top + box.bottom) / 2;
    scene->m_pointedId = 61;
    scene->m_pointedKind = CHAR_KIND_PLAYER;
    keys.SetKeyDown(plat::VK_MENU, false);
    scene->UpdatePointedTarget();
    EXPECT_EQ(pcMenu->target, 60u);  // not without Shift
    keys.SetKeyDown(plat::VK_SHIFT, true);
    scene->UpdatePointedTarget();
    EXPECT_EQ(scene->GetPointedId(), 61);
    EXPECT_EQ(pcMenu->target, 61u);
}

// Shift held and a click on a guardian of the player's own club, through
// the program's input pass, put the move ring over it; a monster whose row
// is no guardian's, one of another club, a player of no club, no club
// window or no Shift leave the click to the attack.
TEST_F(GameInputTest, ShiftAndAClickOnAGuardianOfTheOwnClubOpenTheMoveRing) {
    RegisterWindowClass("SINSU_FUNCTION_SELECT_WIN", [] {
        return static_cast<CBaseWindow*>(new MenuWindow("SINSU_FUNCTION_SELECT_WIN"));
    });
    NpcInView view;
    ASSERT_TRUE(PutNpcInView(&view));
    WorldScene* scene = view.scene;
    auto* ring = dynamic_cast<MenuWindow*>(scene->Windows().Get("SINSU_FUNCTION_SELECT_WIN"));
    ASSERT_NE(ring, nullptr);
    view.npc->SetPosition(2 * 24, 2 * 12, 0);  // out of the way
    bool clubWindow = false;
    plat::FakeKeyState keys;
    plat::ScopedKeyState scopedKeys(keys);
    struct Case {
        const char* what;
        uint32_t resourceId;
        const char* playerClub;
        const char* monsterClub;
        bool clubWindow, shift, opens;
    };
    // The club window, once made, stays (first the case without it).
    const Case cases[] = {
        {"no club window", chartest::kGuardianRes, "Oaks", "Oaks", false, true, false},
        {"a guardian of the own club", chartest::kGuardianRes, "Oaks", "Oaks", true, true, true},
        {"no guardian", chartest::kMonsterRes, "Oaks", "Oaks", true, true, false},
        {"another club's", chartest::kGuardianRes, "Oaks", "Elms", true, true, false},
        {"a player of no club", chartest::kGuardianRes, "", "", true, true, false},
        {"without Shift", chartest::kGuardianRes, "Oaks", "Oaks", true, false, false},
    };
    uint32_t id = 70;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CChar* monster = Make(CHAR_KIND_MONSTER, ++id, c.resourceId);
        ASSERT_NE(monster, nullptr);
        monster->SetPosition(16 * 24, 20 * 12, 0);
        monster->GetAniObject()->SetDrawable(new chartest::Box(20, 40));
        std::strcpy(view.player->m_clubName, c.playerClub);
        std::strcpy(monster->m_clubName, c.monsterClub);
        if (c.clubWindow && !std::exchange(clubWindow, true))
            m_driver.Add(new uitest::TestWindow("Club_BaseWindow", 0, 0, 1, 1));
        ring->Hide();
        ring->target = 0;
        // The pointer rests on the monster, then Shift is held for the click.
        m_driver.MoveTo(view.x, view.y);
        DrawnFrame(scene);
        ASSERT_EQ(scene->GetPointedId(), int32_t(id));
        keys.SetKeyDown(plat::VK_SHIFT, c.shift);
        m_driver.Click(0, view.x, view.y);
        ProgramFrame();
        keys.SetKeyDown(plat::VK_SHIFT, false);
        EXPECT_EQ(ring->IsVisibleInTree(), c.opens);
        EXPECT_EQ(ring->target, c.opens ? id : 0u);
        m_mgr->RemoveCharacter(id);
    }
}

class ChatWindow : public uitest::TestWindow, public IChatMemoButton {
public:
    ChatWindow() : TestWindow("MSGWIN") {}
    void GetMemoButtonPosition(float* x, float* y) override {
        *x = 100;
        *y = 0;
    }
    void StartMemoBlink() override { ++blinks; }
    int blinks = 0;
};

TEST_F(GameInputTest, AltClickSendsAMarkerToTheMemoButtonOrDropsItWithoutAChatWindow) {
    MakePlayer();
    plat::FakeKeyState keys;
    plat::ScopedKeyState scopedKeys(keys);
    keys.SetKeyDown(plat::VK_MENU, true);
    {
        WorldScene* scene = MakeScene();  // no chat window
        scene->m_pointedId = 1;
        scene->m_pointedKind = CHAR_KIND_PLAYER;
        EXPECT_TRUE(scene->HandleGameInput(0, 0, true));
        EXPECT_EQ(scene->GetMemoMarkerCount(), 1u);
        EXPECT_TRUE(Walks().empty());  // the Alt-click does nothing else
        scene->UpdateNameMemoMarks();
        EXPECT_EQ(scene->GetMemoMarkerCount(), 0u);
        m_main.DeleteAllChildren();
    }
    RegisterWindowClass("MSGWIN", [] { return static_cast<CBaseWindow*>(new ChatWindow); });
    WorldScene* scene = MakeScene();
    auto* chat = dynamic_cast<ChatWindow*>(scene->Windows().Get("MSGWIN"));
    ASSERT_NE(chat, nullptr);
    scene->m_pointedId = 1;
    scene->m_pointedKind = CHAR_KIND_PLAYER;
    m_driver.Input().m_mouseX = 0;
    m_driver.Input().m_mouseY = 0;
    scene->HandleGameInput(0, 0, true);
    // 100 pixels away: five steps of 20 bring it there, the sixth would not.
    for (int step = 0; step < 5; ++step) scene->UpdateNameMemoMarks();
    EXPECT_EQ(scene->GetMemoMarkerCount(), 1u);
    EXPECT_EQ(chat->blinks, 0);
    scene->UpdateNameMemoMarks();
    EXPECT_EQ(scene->GetMemoMarkerCount(), 0u);
    EXPECT_EQ(chat->blinks, 1);
}

class NameMemoWindow : public uitest::TestWindow, public INameMemo {
public:
    NameMemoWindow() : TestWindow("NAME_MEMO_WIN") {}
    void AddName(const char* name, int32_t kind) override { names.emplace_back(name, kind); }
    void ScanUrls(const char*) override {}
    std::vector<std::pair<std::string, int32_t>> names;
};

// With Alt held, the pointer rests on an item on the ground and presses: the
// name memo takes the item's name and kind, as it takes a character's.
TEST_F(GameInputTest, AnAltClickOnAnItemOnTheGroundHandsItsNameToTheNameMemo) {
    RegisterWindowClass("NAME_MEMO_WIN", [] { return static_cast<CBaseWindow*>(new NameMemoWindow); });
    CChar* player = nullptr;
    WorldScene* scene = SceneWithPlayer(&player);
    ASSERT_NE(player, nullptr);
    scene->SetTransitionState(GAME_PLAYING);
    auto* memo = dynamic_cast<NameMemoWindow*>(m_driver.Mgr().FindWindowByName("NAME_MEMO_WIN", 0, true));
    ASSERT_NE(memo, nullptr);
    CItemObject* item = DropItem(4242, 20, 10, "Healing potion");
    ASSERT_NE(item, nullptr);
    plat::FakeKeyState keys;
    plat::ScopedKeyState scopedKeys(keys);
    keys.SetKeyDown(plat::VK_MENU, true);
    m_driver.SetRestFrame([&] { ProgramFrame(); });
    const AniRect box = item->GetAniObject()->GetBounds(false, false);
    const int32_t x = (box.left + box.right) / 2, y = (box.top + box.bottom) / 2;
    m_driver.MoveTo(x, y);
    m_driver.Click(0, x, y);
    ProgramFrame();
    m_driver.SetRestFrame(nullptr);
    EXPECT_EQ(scene->GetPointedKind(), POINTED_MAP_OBJECT);
    EXPECT_EQ(memo->names,
              (std::vector<std::pair<std::string, int32_t>>{{"Healing potion", POINTED_MAP_OBJECT}}));
    EXPECT_TRUE(PickUps().empty()) << "the Alt-click does nothing else";
}

TEST_F(GameInputTest, NoTargetMarkOverAStoreMerchantWhileItsOptionIsOff) {
    WorldScene* scene = MakeScene();
    CChar* merchant = Make(CHAR_KIND_NPC, 40, chartest::kNpcRes + 1);
    CChar* guard = Make(CHAR_KIND_NPC, 41, chartest::kNpcRes);
    ASSERT_NE(merchant, nullptr);
    ASSERT_NE(guard, nullptr);
    EXPECT_EQ(scene->TargetMarkChar(), nullptr);  // nothing pointed, nothing queued
    scene->m_pointedId = 40;
    scene->m_pointedKind = CHAR_KIND_NPC;
    g_options.SetByte(16, 0);
    EXPECT_EQ(scene->TargetMarkChar(), nullptr);
    g_options.SetByte(16, 1);
    EXPECT_EQ(scene->TargetMarkChar(), merchant);
    g_options.SetByte(16, 0);
    scene->m_pointedId = 41;
    EXPECT_EQ(scene->TargetMarkChar(), guard);
    scene->m_pointedId = 99;  // gone from the field
    EXPECT_EQ(scene->TargetMarkChar(), nullptr);
    scene->QueueAttack(merchant, true);  // a queued target is marked whatever it is
    EXPECT_EQ(scene->TargetMarkChar(), merchant);
    scene->ClearQueuedActions();
    EXPECT_EQ(scene->TargetMarkChar(), nullptr);
}

TEST_F(GameInputTest, AnAttackedTargetsEnergyBarFollowsItsOption) {
    CChar* player = nullptr;
    WorldScene* scene = SceneWithPlayer(&player);
    CChar* wolf = Make(CHAR_KIND_MONSTER, 60, chartest::kMonsterRes);
    ASSERT_NE(wolf, nullptr);
    wolf->GetData()->m_values[VALUE_ENERGY] = 50;
    wolf->GetData()->m_values[VALUE_ENERGY_MAX] = 100;
    // Pointed only: no bar, whatever the option.
    g_options.SetByte(35, 1);
    scene->m_pointedId = 60;
    scene->m_pointedKind = CHAR_KIND_MONSTER;
    scene->Draw();
    EXPECT_EQ(wolf->GaugeLength(0), -1.0f);
    // Attacked: the bar moves only while the option is 1.
    scene->QueueAttack(wolf, true);
    g_options.SetByte(35, 0);
    scene->Draw();
    EXPECT_EQ(wolf->GaugeLength(0), -1.0f);
    g_options.SetByte(35, 1);
    scene->Draw();
    EXPECT_NE(wolf->GaugeLength(0), -1.0f);
}

// The targeting mark stands on the pointed character's own map point, raised
// to the top of its picture: not at a point shifted up the map, which the
// screen shows to its left.
TEST_F(GameInputTest, TheTargetingMarkStandsOverThePointedCharacter) {
    CChar* player = nullptr;
    WorldScene* scene = SceneWithPlayer(&player);
    CChar* wolf = Make(CHAR_KIND_MONSTER, 60, chartest::kMonsterRes);
    ASSERT_NE(wolf, nullptr);
    CAniObject* body = wolf->GetAniObject();
    ASSERT_NE(body, nullptr);
    const int32_t top = body->GetAniTopExtent();
    ASSERT_GT(top, 0) << "the wolf's picture has a height";
    scene->m_pointedId = 60;
    scene->m_pointedKind = CHAR_KIND_MONSTER;
    scene->Draw();
    ASSERT_NE(scene->m_pTargetMark, nullptr);
    EXPECT_EQ(scene->m_pTargetMark->m_mapX, wolf->m_x);
    EXPECT_EQ(scene->m_pTargetMark->m_mapY, wolf->m_y);
    EXPECT_EQ(scene->m_pTargetMark->m_screenX, body->m_screenX);
    EXPECT_EQ(scene->m_pTargetMark->m_screenZ, top);
}

// The player's own gauges are the field's last touch over what it queued,
// and stay out of a picture being framed for the album.
TEST_F(GameInputTest, ThePlayersGaugesAreDrawnOverTheFieldButNotInAFramedPicture) {
    CChar* player = nullptr;
    WorldScene* scene = SceneWithPlayer(&player);
    ASSERT_NE(player, nullptr);
    player->GetData()->m_values[VALUE_ENERGY] = 50;
    player->GetData()->m_values[VALUE_ENERGY_MAX] = 100;
    scene->SetAlbumMode(1);
    scene->Draw();
    EXPECT_EQ(player->GaugeLength(0), -1.0f);
    scene->SetAlbumMode(0);
    scene->Draw();
    EXPECT_FLOAT_EQ(player->GaugeLength(0), 25.0f);
}

// The stage's number stands small in the upper right corner of every frame
// the scene draws over the field, at either screen size: the digits, then
// their mark (direction 12) 4 pixels after the last one, which brings it 36
// pixels short of the right edge at y 22.
TEST_F(GameInputTest, TheStageNumberIsDrawnSmallInTheUpperRightOnEveryFrame) {
    CDisplaySettings& screen = GetDisplaySettings();
    const CDisplaySettings before = screen;
    for (const auto& [width, height] : {std::pair{800, 600}, std::pair{1024, 768}}) {
        SCOPED_TRACE(width);
        screen.screenWidth = width;
        screen.screenHeight = height;
        LoadField(OpenField(8, 8));
        m_field.m_stageShown = 27;
        CChar* player = nullptr;
        WorldScene* scene = SceneWithPlayer(&player);
        ASSERT_NE(player, nullptr);
        CAniObject* banner = m_field.GetBannerObject();
        ASSERT_NE(banner, nullptr);
        for (int frame = 0; frame < 3; ++frame) {
            banner->SetDirection(2);
            banner->SetScreenPosition(0, 0, 0);
            scene->Draw();
            EXPECT_EQ(banner->m_screenX, width - 15 * 2 - 40 + 15 * 2 + 4) << frame;
            EXPECT_EQ(banner->m_screenY, 22) << frame;
            EXPECT_EQ(banner->m_direction, 12) << frame;
        }
        m_main.DeleteAllChildren();
    }
    screen = before;
    LoadField(OpenField(8, 8));
}

struct PremiumNotice : IPremiumNotice {
    bool AddNotice(bool, bool, bool show) override {
        if (show) ++shown;
        return true;
    }
    bool IsEventIdle() override { return true; }
    int shown = 0;
};

TEST_F(GameInputTest, ThePremiumNoticeIsSteppedWithTheWorldAndClearedOnLeaving) {
    PremiumNotice notice;
    ScopedPremiumNotice installNotice(notice);
    CPremiumItemNotifyMgr premium;
    g_pPremiumItemNotifyMgr = &premium;
    CChar* player = nullptr;
    WorldScene* scene = SceneWithPlayer(&player);
    premium.RequestShow();
    premium.RequestRefresh();
    scene->Update();
    EXPECT_EQ(notice.shown, 1);
    EXPECT_FALSE(premium.IsShowPending());
    premium.RequestRefresh();
    scene->Release();
    EXPECT_FALSE(premium.IsRefreshPending());
    g_pPremiumItemNotifyMgr = nullptr;
}

TEST_F(GameInputTest, VersionAndClockLinesAreLeftOutOnADarkScreenOrUnderTheWebPage) {
    RegisterWindowClass("WebWindow",
                        [] { return static_cast<CBaseWindow*>(new uitest::TestWindow("WebWindow")); });
    WorldScene* scene = MakeScene();
    CBaseWindow* web = scene->Windows().Get("WebWindow");
    ASSERT_NE(web, nullptr);
    EXPECT_TRUE(scene->DrawVersionAndClock());
    web->Show();
    EXPECT_FALSE(scene->DrawVersionAndClock());
    web->Hide();
    g_darkScreen = 1;
    EXPECT_FALSE(scene->DrawVersionAndClock());
}

// The album's windows as the scene drives them.
class AlbumEdit : public uitest::TestWindow, public IAlbumEditView {
public:
    AlbumEdit() : TestWindow("Pet_Album_Edit_Window") { Hide(); }
    void OpenCapturedPicture(const plat::raster::Surface&, int32_t x, int32_t y, int32_t w,
                             int32_t h) override {
        ++captures;
        taken = {x, y, x + w, y + h};
    }
    bool HasPictureName() override { return named; }
    bool IsIdle() override { return true; }
    int captures = 0;
    WindowRect taken;
    bool named = false;
};
class AlbumView : public uitest::TestWindow, public IAlbumView {
public:
    AlbumView() : TestWindow("Pet_Album_View_Window") { Hide(); }
    int32_t GetPictureCount() override { return pictures; }
    static inline int32_t pictures = 0;
};

// A scene with a player and the album's windows, three pictures stored.
class GameAlbumTest : public GameInputTest {
protected:
    void SetUp() override {
        GameInputTest::SetUp();
        RegisterWindowClass("Pet_Album_Edit_Window", [] { return static_cast<CBaseWindow*>(new AlbumEdit); });
        RegisterWindowClass("Pet_Album_View_Window", [] { return static_cast<CBaseWindow*>(new AlbumView); });
        // The album's pictures: any small animation will do.
        qmtest::TableBuilder names(1, 2);
        names.Text(0).U32(1).Set(0, 0, "Pet_Album_Interface").Set(1, 0, 596);
        m_db.Write(PLAY_NAME_TABLE_FILE, names);
        ASSERT_TRUE(m_play.Init());
        AlbumView::pictures = 3;
        CChar* player = nullptr;
        m_scene = SceneWithPlayer(&player);
        m_edit = dynamic_cast<AlbumEdit*>(m_scene->Windows().Get("Pet_Album_Edit_Window"));
        ASSERT_NE(m_edit, nullptr);
    }
    WorldScene* m_scene = nullptr;
    AlbumEdit* m_edit = nullptr;
};

TEST_F(GameAlbumTest, TheAlbumFramesTakesAndEditsAPicture) {
    const CDisplaySettings& screen = GetDisplaySettings();

    // Framing starts with the mouse on the frame's middle.
    ASSERT_TRUE(m_scene->StartAlbumCapture());
    EXPECT_EQ(m_scene->GetAlbumMode(), 1);
    EXPECT_EQ(m_driver.Input().m_mouseX, m_scene->GetAlbumFrameLeft() + 374 / 2);
    // The frame follows the mouse but never leaves the screen, however far it goes.
    m_driver.Input().SetMousePos(m_driver.Input().m_mouseX + 5000, m_driver.Input().m_mouseY - 5000);
    m_scene->UpdateAlbumFraming();
    EXPECT_EQ(m_scene->GetAlbumFrameLeft(), screen.screenWidth - 374);
    EXPECT_EQ(m_scene->GetAlbumFrameTop(), 0);
    // Backspace switches the option, Page Up grows the frame (held on the screen).
    Key(plat::VK_BACK);
    Key(plat::VK_PRIOR);
    m_scene->ProcessInput();
    EXPECT_TRUE(m_scene->GetAlbumOption());
    EXPECT_EQ(m_scene->GetAlbumFrameWidth(), 394);
    EXPECT_EQ(m_scene->GetAlbumFrameLeft() + 394, screen.screenWidth);
    EXPECT_TRUE(QueuedKeys().empty());

    // A press takes the picture: mode 2 lasts one drawn frame.
    m_driver.Input().PushInputEvent(INPUT_MOUSE, m_driver.Clock().Milliseconds(), MOUSE_LDOWN, 400, 300, 0);
    m_scene->ProcessInput();
    EXPECT_EQ(m_scene->GetAlbumMode(), 2);
    m_scene->Draw();
    EXPECT_EQ(m_scene->GetAlbumMode(), 3);
    EXPECT_TRUE(m_edit->IsVisibleInTree());

    // Escape with a new picture in the edit window: framing again; with a stored one: the field.
    Key(plat::VK_ESCAPE);
    m_scene->ProcessInput();
    EXPECT_EQ(m_scene->GetAlbumMode(), 1);
    EXPECT_FALSE(m_edit->IsVisibleInTree());
    m_scene->SetAlbumMode(3);
    m_edit->named = true;
    Key(plat::VK_ESCAPE);
    m_scene->ProcessInput();
    EXPECT_EQ(m_scene->GetAlbumMode(), 0);
    m_scene->SetAlbumMode(1);
    Key(plat::VK_ESCAPE);
    m_scene->ProcessInput();
    EXPECT_EQ(m_scene->GetAlbumMode(), 0) << "Escape in framing goes back to the field";

    // A full album: the warning, and no framing.
    AlbumView::pictures = 1000;
    EXPECT_FALSE(m_scene->StartAlbumCapture());
    EXPECT_EQ(m_scene->GetAlbumMode(), 0);
    CBaseWindow* warning = m_driver.Mgr().FindWindowByName("Album_Warning_Message");
    ASSERT_NE(warning, nullptr);
    EXPECT_TRUE(warning->IsVisibleInTree());
    warning->Hide();
    EXPECT_FALSE(m_scene->StartAlbumCapture());
    EXPECT_EQ(m_driver.Mgr().FindWindowByName("Album_Warning_Message"), warning) << "the same box again";
    EXPECT_TRUE(warning->IsVisibleInTree());
}

// The picture is the one framed where the press lands, whether the pointer
// rested there first or came in the same instant as the press.
TEST_F(GameAlbumTest, TheAlbumTakesThePictureFramedWhereThePressLands) {
    for (const bool rested : {true, false}) {
        SCOPED_TRACE(rested ? "after a rest" : "in the instant of the move");
        ASSERT_TRUE(m_scene->StartAlbumCapture());
        DrawnFrame(m_scene);
        const int32_t left = m_scene->GetAlbumFrameLeft(), top = m_scene->GetAlbumFrameTop();
        const plat::LParam at =
            plat::MakeLParam(m_driver.Input().m_mouseX - 100, m_driver.Input().m_mouseY - 50);
        plat::PostMessage(plat::WM_MOUSEMOVE, 0, at);
        if (rested) DrawnFrame(m_scene);
        plat::PostMessage(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, at);
        plat::PostMessage(plat::WM_LBUTTONUP, 0, at);
        ProgramFrame();
        ASSERT_EQ(m_scene->GetAlbumMode(), 2) << "the press takes the picture";
        EXPECT_EQ(m_scene->GetAlbumFrameLeft(), left - 100);
        EXPECT_EQ(m_scene->GetAlbumFrameTop(), top - 50);
        m_scene->Draw();
        m_edit->Hide();
        m_scene->SetAlbumMode(0);
    }
}

// The emoticon, macro and chat line windows as the digit keys reach them.
struct Emoticons : uitest::TestWindow, IEmoticonSlots {
    Emoticons() : TestWindow("EmoticonWindow") {}
    bool UseSlot(int32_t slot) override {
        used.push_back(slot);
        return true;
    }
    void LoadEmoticonSlots() override { ++loads; }
    std::vector<int32_t> used;
    int loads = 0;
};
struct Macros : uitest::TestWindow, IChatMacros {
    Macros() : TestWindow("CChatMacroWindow") {}
    void Open() override { ++opened; }
    bool CanUseMacro() override { return std::exchange(ready, false); }
    const char* GetMacro(int32_t index) override {
        texts[0] = "macro " + std::to_string(index);
        return texts[0].c_str();
    }
    void LoadChatMacros() override { ++loads; }
    bool ready = true;
    int opened = 0, loads = 0;
    std::string texts[1];
};
struct ChatLine : uitest::TestWindow, IChatLineSubmit {
    ChatLine() : TestWindow("CHATWIN") {}
    void SubmitLine(const char* text) override { lines.push_back(text); }
    std::vector<std::string> lines;
};

TEST_F(GameInputTest, DigitsSendEmoticonSlotsAndAltDigitsSendMacrosThroughTheChatLine) {
    for (const char* name : {"CHATMACROEDITBOX9"})
        RegisterWindowClass(name, [] { return static_cast<CBaseWindow*>(new uitest::TestWindow("box")); });
    RegisterWindowClass("EmoticonWindow", [] { return static_cast<CBaseWindow*>(new Emoticons); });
    RegisterWindowClass("CChatMacroWindow", [] { return static_cast<CBaseWindow*>(new Macros); });
    RegisterWindowClass("CHATWIN", [] { return static_cast<CBaseWindow*>(new ChatLine); });
    CChar* player = nullptr;
    WorldScene* scene = SceneWithPlayer(&player);
    ASSERT_NE(player, nullptr);
    auto* emoticons = dynamic_cast<Emoticons*>(scene->Windows().Get("EmoticonWindow"));
    auto* macros = dynamic_cast<Macros*>(scene->Windows().Get("CChatMacroWindow"));
    auto* chat = dynamic_cast<ChatLine*>(scene->Windows().Get("CHATWIN"));
    ASSERT_TRUE(emoticons && macros && chat);
    // The set read both files once the last macro box was made.
    EXPECT_EQ(emoticons->loads, 1);
    EXPECT_EQ(macros->loads, 1);

    plat::FakeKeyState keys;
    plat::ScopedKeyState scopedKeys(keys);
    const auto press = [&](uint32_t key, bool alt, bool ctrl) {
        keys.SetKeyDown(plat::VK_MENU, alt);
        keys.SetKeyDown(plat::VK_CONTROL, ctrl);
        Key(key);
        scene->ProcessInput();
        EXPECT_TRUE(QueuedKeys().empty()) << key;
    };
    press('1', false, false);
    press('0', false, false);
    press('5', false, true);  // Ctrl with a digit does nothing
    EXPECT_EQ(emoticons->used, (std::vector<int32_t>{0, 9}));
    press('1', true, false);
    press('1', true, false);  // the macro window refuses the second within its second
    press('0', true, false);
    EXPECT_EQ(chat->lines, (std::vector<std::string>{"macro 0"}));
    macros->ready = true;
    press('0', true, false);
    EXPECT_EQ(chat->lines, (std::vector<std::string>{"macro 0", "macro 9"}));
    EXPECT_EQ(emoticons->used.size(), 2u);

    const KeyBinding open = DefaultKeyBinding(17);
    press(open.key, open.alt != 0, open.ctrl != 0);
    EXPECT_EQ(macros->opened, 1);
}

class StorageWindow : public uitest::TestWindow, public IDepositWindow {
public:
    StorageWindow() : TestWindow("DepositWindow") {}
    void SetNpc(uint32_t id) override { npc = id; }
    void Reset() override { ++resets; }
    uint32_t npc = 0;
    int resets = 0;
};

class AbilityWindow : public uitest::TestWindow, public IEquipAbilityWindow {
public:
    AbilityWindow() : TestWindow("CEquipEquipmentAbilityWin") {}
    void Open(uint32_t id) override { opened.push_back(id); }
    std::vector<uint32_t> opened;
};

class RouletteWindow : public uitest::TestWindow, public IRouletteWindow {
public:
    RouletteWindow() : TestWindow("MAGIC_ROULLETE_WIN") {}
    void OpenAtNpc(uint32_t id) override { opened.push_back(id); }
    std::vector<uint32_t> opened;
};

TEST_F(GameInputTest, AnNpcWithTheRouletteFunctionOpensTheRouletteAtIt) {
    RegisterWindowClass("MAGIC_ROULLETE_WIN", [] { return static_cast<CBaseWindow*>(new RouletteWindow); });
    CChar* player = nullptr;
    WorldScene* scene = SceneWithPlayer(&player);
    ASSERT_NE(player, nullptr);
    auto* croupier = dynamic_cast<CNpcChar*>(Make(CHAR_KIND_NPC, 52, chartest::kNpcRes));
    ASSERT_TRUE(croupier);
    croupier->m_functionFlags = 1u << NPC_FUNCTION_ROULETTE;
    croupier->m_x = player->m_x + 60;
    croupier->m_y = player->m_y;
    scene->m_pointedId = 52;
    scene->m_pointedKind = CHAR_KIND_NPC;
    scene->HandleGameInput(0, 0, true);
    auto* roulette =
        dynamic_cast<RouletteWindow*>(g_pWindowMgr->FindWindowByName("MAGIC_ROULLETE_WIN", 0, true));
    ASSERT_NE(roulette, nullptr);
    EXPECT_TRUE(roulette->IsDrawOn());
    EXPECT_EQ(roulette->opened, (std::vector<uint32_t>{52}));
    EXPECT_EQ(Sent(20), 0u);  // no talk
}

TEST_F(GameInputTest, AnNpcWithTheStorageFunctionOpensTheStorageAndOneWithAbilitiesTheirWindow) {
    RegisterWindowClass("DepositWindow", [] { return static_cast<CBaseWindow*>(new StorageWindow); });
    RegisterWindowClass("Equip_Equipment_Ability_Window",
                        [] { return static_cast<CBaseWindow*>(new AbilityWindow); });
    RegisterWindowClass("NPC_FUNCTION_SELECT_WIN",
                        [] { return static_cast<CBaseWindow*>(new MenuWindow("NPC_FUNCTION_SELECT_WIN")); });
    CChar* player = nullptr;
    WorldScene* scene = SceneWithPlayer(&player);
    ASSERT_NE(player, nullptr);
    auto* menu = dynamic_cast<MenuWindow*>(scene->Windows().Get("NPC_FUNCTION_SELECT_WIN"));
    auto* ability = dynamic_cast<AbilityWindow*>(scene->Windows().Get("Equip_Equipment_Ability_Window"));
    ASSERT_TRUE(menu && ability);
    auto* keeper = dynamic_cast<CNpcChar*>(Make(CHAR_KIND_NPC, 50, chartest::kNpcRes));
    auto* smith = dynamic_cast<CNpcChar*>(Make(CHAR_KIND_NPC, 51, chartest::kNpcRes));
    ASSERT_TRUE(keeper && smith);
    keeper->m_functionFlags = 1u << NPC_FUNCTION_STORAGE;
    smith->m_functionFlags = 1u << NPC_FUNCTION_EQUIP_ABILITY;
    keeper->m_x = smith->m_x = player->m_x + 60;
    keeper->m_y = smith->m_y = player->m_y;
    scene->m_pointedId = 50;
    scene->m_pointedKind = CHAR_KIND_NPC;
    scene->HandleGameInput(0, 0, true);
    auto* storage = dynamic_cast<StorageWindow*>(g_pWindowMgr->FindWindowByName("DepositWindow", 0, true));
    ASSERT_NE(storage, nullptr);
    EXPECT_EQ(storage->npc, 50u);
    EXPECT_FALSE(storage->IsDrawOn());  // the server's answer shows it
    EXPECT_EQ(menu->target, 50u);
    // The store request, the NPC open and the storage open [5][50][6][0]; no talk, no walk.
    std::vector<std::vector<uint8_t>> sent;
    for (size_t i = 0; i < GameSession().QueuedMessages(); ++i)
        sent.push_back(GameSession().QueuedMessage(i));
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent.back(), (std::vector<uint8_t>{5, 0, 0, 0, 50, 6, 0}));
    EXPECT_EQ(Sent(20), 0u);
    EXPECT_TRUE(Walks().empty());
    // Again at the same NPC: the menu serves it already, nothing more is sent.
    const size_t before = GameSession().QueuedMessages();
    scene->HandleGameInput(0, 0, true);
    EXPECT_EQ(GameSession().QueuedMessages(), before + 1);  // the store request only
    // The smith opens the ability window for it.
    scene->m_pointedId = 51;
    scene->HandleGameInput(0, 0, true);
    EXPECT_EQ(ability->opened, (std::vector<uint32_t>{51}));
    // Leaving the field empties the storage, then hides it.
    storage->Show();
    scene->Windows().Close(g_pWindowMgr);
    EXPECT_EQ(storage->resets, 1);
    EXPECT_FALSE(storage->IsDrawOn());
}

class ShopWindow : public uitest::TestWindow, public INpcTrade {
public:
    ShopWindow() : TestWindow("TRADE_WINDOW") {}
    bool Open(uint32_t id) override {
        opened.push_back(id);
        return Show();
    }
    std::vector<uint32_t> opened;
};

class HealWindow : public uitest::TestWindow, public IHealerWindow {
public:
    HealWindow() : TestWindow("NPCHEALWIN") {}
    void SetNpc(uint32_t id) override { npc = id; }
    uint32_t npc = 0;
};

class ClubStorageWindow : public uitest::TestWindow, public IClubDepositWindow {
public:
    ClubStorageWindow() : TestWindow("CLUB_DEPOSIT_WINDOW") {}
    void SetNpcId(uint32_t id) override { npc = id; }
    uint32_t npc = 0;
};

// The services the server named for an NPC, tested in the click's order: the
// first the NPC offers decides what the click opens (and what it asks of
// the server after the 67), whatever else it offers.
TEST_F(GameInputTest, TheFirstServiceAnNpcOffersDecidesWhatAClickOnItOpens) {
    RegisterWindowClass("FORTRESS_BOARD_WIN", [] { return static_cast<CBaseWindow*>(new BoardWindow); });
    RegisterWindowClass("ATS_ACCOUNT_WIN",
                        [] { return static_cast<CBaseWindow*>(new uitest::TestWindow("ATS_ACCOUNT_WIN")); });
    RegisterWindowClass("TRADE_WINDOW", [] { return static_cast<CBaseWindow*>(new ShopWindow); });
    RegisterWindowClass("NPCHEALWIN", [] { return static_cast<CBaseWindow*>(new HealWindow); });
    RegisterWindowClass("CLUB_DEPOSIT_WINDOW",
                        [] { return static_cast<CBaseWindow*>(new ClubStorageWindow); });
    RegisterWindowClass("MAGIC_ROULLETE_WIN", [] { return static_cast<CBaseWindow*>(new RouletteWindow); });
    RegisterWindowClass("NPC_FUNCTION_SELECT_WIN",
                        [] { return static_cast<CBaseWindow*>(new MenuWindow("NPC_FUNCTION_SELECT_WIN")); });
    CChar* player = nullptr;
    WorldScene* scene = SceneWithPlayer(&player);
    ASSERT_NE(player, nullptr);
    auto* menu = dynamic_cast<MenuWindow*>(scene->Windows().Get("NPC_FUNCTION_SELECT_WIN"));
    auto* shop = dynamic_cast<ShopWindow*>(scene->Windows().Get("TRADE_WINDOW"));
    auto* club = dynamic_cast<ClubStorageWindow*>(scene->Windows().Get("CLUB_DEPOSIT_WINDOW"));
    ASSERT_TRUE(menu && shop && club);
    const auto bit = [](int n) { return 1u << n; };
    using Head = std::vector<uint8_t>;  // a request's code, and request 5's function
    struct Case {
        const char* what;
        uint32_t flags;
        std::vector<Head> asked;  // after the 67
        const char* window;       // shown by the click, or null
    };
    const Case cases[] = {
        {"the fortress board before the shop", bit(31) | 0xF, {}, "FORTRESS_BOARD_WIN"},
        {"the account transfer before the roulette", bit(10) | bit(26), {}, "ATS_ACCOUNT_WIN"},
        {"the club storage before the shop", bit(17) | 0xF, {{5, 7}}, nullptr},
        {"the club storage through the menu", bit(18), {{5, 10}}, nullptr},
        {"the shop (the sample Elder's word) before the healer", 143, {}, "TRADE_WINDOW"},
        {"the healer before the storage", bit(7) | bit(16), {{5, 0}, {5, 5}}, "NPCHEALWIN"},
        {"the roulette before the fight club", bit(26) | bit(27), {}, "MAGIC_ROULLETE_WIN"},
        {"the fight club", bit(27), {{5, 9}}, nullptr},
        {"a service no click opens: a talk", bit(5), {{20}}, nullptr},
    };
    uint32_t id = 70;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* npc = dynamic_cast<CNpcChar*>(Make(CHAR_KIND_NPC, ++id, chartest::kNpcRes));
        ASSERT_TRUE(npc);
        npc->m_functionFlags = c.flags;
        // Within talking reach: the talk goes at once.
        npc->m_x = player->m_x + 10;
        npc->m_y = player->m_y;
        menu->target = 0;
        scene->m_pointedId = int32_t(id);
        scene->m_pointedKind = CHAR_KIND_NPC;
        const size_t before = GameSession().QueuedMessages();
        scene->HandleGameInput(0, 0, true);
        std::vector<Head> asked;
        for (size_t i = before; i < GameSession().QueuedMessages(); ++i) {
            const std::vector<uint8_t>& m = GameSession().QueuedMessage(i);
            asked.push_back(m.size() > 5 && m[0] == 5 ? Head{5, m[5]} : Head{m[0]});
        }
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked.front(), Head{67});
        asked.erase(asked.begin());
        EXPECT_EQ(asked, c.asked);
        if (c.window) {
            CBaseWindow* shown = g_pWindowMgr->FindWindowByName(c.window, 0, true);
            ASSERT_NE(shown, nullptr);
            EXPECT_TRUE(shown->IsDrawOn());
            shown->Hide();
        }
    }
    // The windows opened are aimed at the NPC that offered them.
    EXPECT_EQ(shop->opened, (std::vector<uint32_t>{75}));
    auto* healer = dynamic_cast<HealWindow*>(g_pWindowMgr->FindWindowByName("NPCHEALWIN", 0, true));
    ASSERT_NE(healer, nullptr);
    EXPECT_EQ(healer->npc, 76u);
    EXPECT_EQ(club->npc, 74u);
    auto* roulette =
        dynamic_cast<RouletteWindow*>(g_pWindowMgr->FindWindowByName("MAGIC_ROULLETE_WIN", 0, true));
    ASSERT_NE(roulette, nullptr);
    EXPECT_EQ(roulette->opened, (std::vector<uint32_t>{77}));
}

// The fishing window as the field sees it.
class FakeFishing : public CBaseWindow, public IFishingView {
public:
    FakeFishing() { CreateNamedWithAni(WINDOW_DRAG_TYPE, FISHING_WINDOW_NAME, 0, true); }
    int32_t GetFishingState() override { return state; }
    void SetFishingState(int32_t s) override { state = s; }
    CBaseObject* GetLureObject() override { return nullptr; }
    int32_t state = 0;
};

// A rod skill of the fishing range, used on a water cell while the window is
// idle, starts fishing: state 3 and [78][2][0]; anything else leaves it.
TEST_F(GameInputTest, ARodSkillOnWaterStartsFishingWhileTheFishingWindowIsIdle) {
    qmtest::TableBuilder skills(1717, SKILL_COL_DWORD_11 + 1);
    skills.U32(SKILL_COL_ID).U32(SKILL_COL_VALUE_9);
    for (int32_t row = 1711; row <= 1716; ++row)
        skills.Set(SKILL_COL_ID, row, SKILL_ID_BASE + uint32_t(row))
            .Set(SKILL_COL_VALUE_9, row, FISHING_SKILL_FAMILY);
    skills.Set(SKILL_COL_VALUE_9, 1712, FISHING_SKILL_FAMILY + 1);
    m_db.Write(SKILL_TABLE_FILE, skills);
    CSkillTableMgr table;
    g_pSkillTableMgr = &table;
    CChar* player = nullptr;
    WorldScene* scene = SceneWithPlayer(&player);
    ASSERT_NE(player, nullptr);
    // Asked before there is a window: none; the one that comes next is found.
    EXPECT_FALSE(scene->StartFishing(1711, 0, 0));
    auto* fishing = m_driver.Add(new FakeFishing);
    CMapData* data = g_pMap->GetMapData();
    ASSERT_NE(data, nullptr);
    // A screen point over each of two cells; the first is water.
    int32_t wetX = -1, wetY = -1, dryX = -1, dryY = -1;
    for (int32_t y = 0; y < 600 && dryX < 0; y += 4)
        for (int32_t x = 0; x < 800; x += 4) {
            const IsoPoint b = g_pMap->ScreenToBlock(x, y);
            if (!data->GetCell(b.x, b.y)) continue;
            if (wetX < 0) {
                wetX = x;
                wetY = y;
                data->GetCell(b.x, b.y)->m_attributes |= CELL_WATER;
            } else if (!(data->GetCell(b.x, b.y)->m_attributes & CELL_WATER)) {
                dryX = x;
                dryY = y;
                break;
            }
        }
    ASSERT_GE(dryX, 0);
    struct Case {
        const char* what;
        int32_t row;
        bool wet;
        int32_t state;
        bool starts;
    };
    for (const Case c :
         {Case{"the first rod on water", 1711, true, 0, true}, Case{"the last rod", 1715, true, 0, true},
          Case{"on dry land", 1711, false, 0, false}, Case{"while fishing", 1711, true, 1, false},
          Case{"outside the rods' range", 1716, true, 0, false},
          Case{"of another family", 1712, true, 0, false}}) {
        fishing->state = c.state;
        const size_t before = GameSession().QueuedMessages();
        EXPECT_EQ(scene->StartFishing(c.row, c.wet ? wetX : dryX, c.wet ? wetY : dryY), c.starts) << c.what;
        EXPECT_EQ(fishing->state, c.starts ? 3 : c.state) << c.what;
        if (c.starts) {
            ASSERT_EQ(GameSession().QueuedMessages(), before + 1) << c.what;
            EXPECT_EQ(GameSession().QueuedMessage(before), (std::vector<uint8_t>{78, 2, 0})) << c.what;
        } else {
            EXPECT_EQ(GameSession().QueuedMessages(), before) << c.what;
        }
    }
    g_pSkillTableMgr = nullptr;
}

}  // namespace
