#include "scenes/game_scene.h"

#include <cstring>
#include <string>
#include <vector>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "anim/ani_services.h"
#include "anim/darkness_overlay.h"
#include "anim/render_queue.h"
#include "core/app_state.h"
#include "core/config.h"
#include "core/error_box.h"
#include "core/input_mgr.h"
#include "core/main_mgr.h"
#include "core/message.h"
#include "data/cooking_recipe_mgr.h"
#include "data/item_object.h"
#include "data/item_table_mgr.h"
#include "data/premium_item_mgr.h"
#include "data/skill_table_mgr.h"
#include "graphics/device_set.h"
#include "graphics/direct3d.h"
#include "graphics/direct_draw.h"
#include "graphics/display_settings.h"
#include "graphics/surface_resource.h"
#include "graphics/text_renderer.h"
#include "net/connection.h"
#include "net/game_session.h"
#include "net/handlers/chat_messages.h"
#include "net/handlers/login_records.h"
#include "net/handlers/scene_records.h"
#include "net/handlers/window_records.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/local_time.h"
#include "scenes/game_scene_lines.h"
#include "ui/base_window.h"
#include "ui/game_scene_windows.h"
#include "ui/message_box.h"
#include "ui/tooltip_window.h"
#include "ui/ui_services.h"
#include "ui/window_mgr.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"
#include "world/cursor.h"

namespace {

constexpr const char* kTargetingCursor = "Targeting_Cursor";
constexpr uint32_t kMark865 = 865;
constexpr size_t OPT_FRAME_SKIP = 28;
constexpr size_t OPT_SHOW_MERCHANT_MARK = 16;
constexpr size_t OPT_SNAP_TO_TARGET = 5;
constexpr size_t OPT_SNAP_TO_MAP_OBJECT = 7;
// The energy bar of an attacked (queued) target is drawn under it.
constexpr size_t OPT_QUEUED_TARGET_BAR = 35;

std::unique_ptr<CAniObject> MakeMark(uint32_t animation, uint8_t motion) {
    auto mark = std::make_unique<CAniObject>();
    mark->SetAnimation(animation);
    mark->SetMotion(motion);
    mark->SetDirection(2);
    mark->Play(true);
    return mark;
}

}  // namespace

CGameScene::CGameScene() {
    CGameScene::Create();
}

CGameScene::~CGameScene() {
    CGameScene::Release();
}

bool CGameScene::Create() {
    SetKindId(SCENE_GAME);
    m_pPlayer = nullptr;
    PrepareSceneScreen(false);
    ShowCursorObject(true);
    ClearCursorPointedObject();
    m_fade.Reset();
    m_frameRateLine[0] = m_oneFrameLine[0] = 0;
    if (g_pWindowMgr) {
        m_windows.CreateGameWindows(*g_pWindowMgr, GetPort(), g_pMap && g_pMap->IsNoBattleZone());
        m_overlays.SetGameRequestBox(m_windows.GetRequestBox(), GetPort());
    }
    const uint32_t targeting = FindAniByName(kTargetingCursor);
    m_pTargetMark = MakeMark(targeting, 0);
    m_pSecondMark = MakeMark(targeting, 2);
    m_pMark865 = MakeMark(kMark865, 0);
    if (ISceneFieldEffects* effects = GetSceneFieldEffects()) effects->CreateScreenEffects();
    m_overlays.Create();
    // The field shows its darkness (night, a dark stage, rain, an event's)
    // while the game screen is up, undimmed.
    if (g_pDarknessOverlay) {
        g_pDarknessOverlay->m_drawSwitch = 1;
        g_pDarknessOverlay->m_brightness = 0;
    }
    m_pointedId = m_pointedKind = -1;
    EndAiming();
    SetTransitionState(GAME_MAP_READY);
    m_prevUpdate = 0;
    if (g_pWindowMgr) g_pWindowMgr->CloseMessageBoxes();
    m_lastDraw = m_updateDuration = 0;
    m_frameLag = 0;
    g_fieldFrameCounter = 0;
    m_albumMode = 0;
    m_albumOption = 0;
    m_albumWidth = GAME_ALBUM_FRAME_WIDTH;
    m_albumHeight = GAME_ALBUM_FRAME_HEIGHT;
    m_albumLeft = GetDisplaySettings().screenWidth / 2 - GAME_ALBUM_FRAME_WIDTH / 2;
    m_albumTop = GetDisplaySettings().screenHeight / 2 - GAME_ALBUM_FRAME_HEIGHT / 2;
    CreateAlbumObjects();
    m_telescope = 0;
    // The recipes are read from the table cache once; dropped here, they are
    // read again on the next look-up, from the copy the server sent last.
    if (g_pCookRecipeMgr) g_pCookRecipeMgr->Release();
    GameSession().SetInGame(1);
    m_released = false;
    return true;
}

bool CGameScene::Release() {
    if (m_released) return true;
    m_released = true;
    if (g_pPremiumItemNotifyMgr) g_pPremiumItemNotifyMgr->Clear();
    m_memoMarkers.clear();
    m_overlays.Release();
    if (g_pDarknessOverlay) g_pDarknessOverlay->m_drawSwitch = 0;
    if (ISceneFieldEffects* effects = GetSceneFieldEffects()) effects->ReleaseScreenEffects();
    m_pSecondMark.reset();
    m_pTargetMark.reset();
    m_pMark865.reset();
    m_albumMark.reset();
    m_albumFrame.reset();
    m_albumCaption.reset();
    m_fade.Reset();
    if (g_pWindowMgr) g_pWindowMgr->SaveWindowLayout();
    // An event still running ends with the game screen, while the field it
    // gives back in its teardown is still there.
    if (ISceneEvents* events = GetSceneEvents()) events->EndCurrentEvent();
    ResetFieldManagers();
    if (ISceneScripts* scripts = GetSceneScripts()) scripts->ResetScripts();
    if (ISceneFieldEffects* effects = GetSceneFieldEffects()) effects->Clear();
    if (g_pAniPlayMgr) g_pAniPlayMgr->Release();
    CloseFieldWindows();
    ClearCursorPointedObject();
    if (g_pWindowMgr) g_pWindowMgr->CloseMessageBoxes();
    if (ISceneEvents* events = GetSceneEvents()) {
        events->SetEventActive(false);
        events->SetControlLock(false);
    }
    // An aim the player left the field with ends here, not in the next field.
    EndAiming();
    m_pPlayer = nullptr;
    GameSession().SetInGame(0);
    return true;
}

void CGameScene::CloseFieldWindows() {
    m_windows.Close(g_pWindowMgr);
}

// ---- Transitions ----

void CGameScene::SetTransitionState(int32_t state) {
    m_transition = state;
    if (state != GAME_MAP_READY || !g_pMap || !g_pMap->IsMapKind3() || !g_pWindowMgr) return;
    CBaseWindow* notice = g_pWindowMgr->FindWindowByName(gamewin::kFightClubNotice, 0, true);
    if (!notice) {
        notice = CreateRegisteredWindow(gamewin::kFightClubNotice);
        if (!notice) return;
        if (!g_pWindowMgr->AddChildBack(notice)) {
            delete notice;
            return;
        }
    }
    notice->Show();
    notice->SetActive(true, false);
    notice->Reset();
}

void CGameScene::StepTransition() {
    // A state waits for its fade; without a fade maker a started fade has
    // finished at once, so leaving never hangs. State 2 waits for Draw to
    // start its fade-in.
    m_fade.Update();
    if (!m_fade.IsStarted() || !m_fade.IsFinished()) return;
    switch (m_transition) {
        case GAME_WAITING_FOR_MAP:
            if (g_pDirectX) g_pDirectX->ClearScreens();
            if (IsMapReady()) {
                m_fade.Reset();
                // The fade-out left the screen covered in black; the fade-in
                // returns to what it finds, so the brightness comes back first
                // (as when a scene opens), or the new map would stay black.
                PrepareSceneScreen(false);
                SetTransitionState(GAME_MAP_READY);
            }
            break;
        case GAME_MAP_READY:
            ShowCursorObject(true);
            // The map change is over: its end phase (the shatter, the entry).
            OnMapChangePhase(1);
            break;
        case GAME_LEAVING_TO_CONNECT:
        case GAME_LEAVING_TO_TITLE:
            if (HasLeft()) break;
            if (g_connection) g_connection->Close();
            LeaveTo(m_transition == GAME_LEAVING_TO_CONNECT ? SCENE_CONNECT : SCENE_TITLE);
            m_fade.Reset();
            break;
        default:
            break;
    }
}

void CGameScene::LeaveToConnectScene() {
    ShowCursorObject(false);
    // The label under the pointer stops following the field here: it must
    // not stand on the next screen.
    ClearCursorPointedObject();
    m_transition = GAME_LEAVING_TO_CONNECT;
    m_fade.Start(FADE_OUT, SCENE_FADE_MS);
    if (ISceneMusic* music = GetSceneMusic()) music->FadeOutMusic();
}

void CGameScene::LeaveToTitleScene() {
    ShowCursorObject(false);
    ClearCursorPointedObject();
    m_transition = GAME_LEAVING_TO_TITLE;
    m_fade.Start(FADE_OUT, SCENE_FADE_MS);
    if (ISceneMusic* music = GetSceneMusic()) music->FadeOutMusic();
}

void CGameScene::OnMapChange(bool kind3) {
    OnMapChangePhase(0);
    if (kind3 && g_pWindowMgr)
        if (CBaseWindow* notice = g_pWindowMgr->FindWindowByName(gamewin::kFightClubNotice, 0, true))
            g_pWindowMgr->CloseWindow(notice);
}

void CGameScene::OnMapChangePhase(int32_t phase) {
    // The user's character as the manager holds it now: the one this scene
    // saw last may have gone with the field's characters (a visual event's
    // end) before the map changes.
    m_pPlayer = g_pCharMgr ? g_pCharMgr->GetPlayer() : nullptr;
    ClearQueuedActions();
    // An item or skill aimed on the old map has nothing to land on here.
    if (m_actionMode != 0) EndAiming();
    // What the cursor held (an item, a window) belongs to the old map's play.
    ClearCursorPointedObject();
    if (ISceneFieldEffects* effects = GetSceneFieldEffects()) effects->Clear();
    if (m_pPlayer)
        if (CCharData* data = m_pPlayer->GetData()) data->SetControlFlag(0);
    // The player is leaving the world: the fade-out goes on to the next scene.
    if (m_transition == GAME_LEAVING_TO_CONNECT || m_transition == GAME_LEAVING_TO_TITLE) return;
    if (phase == 0) {
        m_transition = GAME_WAITING_FOR_MAP;
        m_fade.Start(FADE_OUT, SCENE_FADE_MS);
        ShowCursorObject(false);
        return;
    }
    m_transition = GAME_PLAYING;
    if (ISceneFieldEffects* effects = GetSceneFieldEffects()) effects->RestartShatter();
    ShowMapEntry();
}

void CGameScene::ShowMapEntry() {
    if (g_pMap) {
        g_pMap->ShowEntryBanner();
        g_pMap->DrawStageNumber();
    }
    if (g_config.m_useServer && TakeMapNotify()) GameSession().SendMapReady();
}

bool CGameScene::IsWorldReady() {
    return g_pMap && g_pMap->IsLoaded() && g_pCharMgr && g_pCharMgr->AreCharsReady();
}

bool CGameScene::IsMapReady() {
    return g_pMap && g_pMap->IsReady();
}

bool CGameScene::TakeMapNotify() {
    if (!g_pMap || !g_pMap->m_mapChanged) return false;
    g_pMap->m_mapChanged = 0;
    return true;
}

IWebPageView* CGameScene::WebPageView() {
    return dynamic_cast<IWebPageView*>(m_windows.Get(gamewin::kWebWindow));
}

IFishingView* CGameScene::FishingView() {
    if (!g_pWindowMgr) return nullptr;
    // Asked for every frame: found by name once, then kept while it lives.
    // Without one, the top-level windows (thousands in a crowd) are looked
    // through again only once they have changed.
    auto* window = m_fishingWindow.GetAs<CBaseWindow>();
    const uint64_t changes = g_pWindowMgr->TopLevel().Changes();
    if (!window && (m_fishingSearchMgr != g_pWindowMgr || m_fishingSearchChanges != changes)) {
        window = g_pWindowMgr->FindWindowByName(FISHING_WINDOW_NAME, 0, true);
        m_fishingWindow.Assign(window);
        m_fishingSearchMgr = g_pWindowMgr;
        m_fishingSearchChanges = changes;
    }
    return dynamic_cast<IFishingView*>(window);
}

void CGameScene::OpenTelescope(uint32_t viewId) {
    // The view takes the screen and the input over; without its window there
    // is nothing to hand them to and the field stays.
    auto* telescope = dynamic_cast<ITelescopeView*>(m_windows.Get(gamewin::kTelescope));
    if (!telescope) return;
    m_telescope = 1;
    ShowCursorObject(false);
    telescope->WarpCursor(viewId);
}

void CGameScene::StartScreenFade() {
    ShowCursorObject(true);
    m_telescope = 0;
    m_fade.Start(FADE_IN, 300);
}

// ---- Messages ----

bool CGameScene::ProcessMessages() {
    CMsgPort* port = GetPort();
    if (!port) return true;
    while (CMsg* msg = port->Pop()) {
        HandleMessage(msg);
        ReportIfUnread(msg->m_pPayload.get(), "game scene");
        delete msg;
    }
    return true;
}

void CGameScene::HandleMessage(CMsg* msg) {
    switch (msg->m_eventId) {
        case GAME_MSG_BOX_ANSWER: {
            auto* word = dynamic_cast<CMsgWord*>(msg->m_pParameter.get());
            const uint32_t parameter = word ? word->m_value : 0;
            if (parameter == GAME_SCENE_QUIT_BOX) {
                ShowCursorObject(false);
                g_quit = true;
            } else if (parameter == GAME_SCENE_REQUEST_BOX) {
                GameSession().SendGambamboInviteAnswer(m_overlays.GetPendingAnswerId(), msg->m_extra ? 1 : 0);
                // The box does not close itself on a click: the answered
                // question leaves the screen here.
                if (CMessageBox* box = m_overlays.GetGameRequestBox()) box->Hide();
            }
            break;
        }
        case GAME_MSG_CHAT_LINE:
            if (auto* line = ReadRecord<CChatLineMsg>(msg->m_pPayload.get())) {
                if (line->m_kind == GAME_CHAT_KIND_AUTO_GET) {
                    auto* stack = g_pWindowMgr
                                      ? dynamic_cast<CToolTipStackWindow*>(
                                            g_pWindowMgr->FindWindowByName(gamewin::kToolTipStack, 0, true))
                                      : nullptr;
                    if (stack) stack->AddNotice(line->m_text);
                } else {
                    m_overlays.SetNotice(uint8_t(line->m_kind), line->m_text);
                }
            }
            break;
        case MSG_GAMBAMBO_INVITE:
            if (auto* invite = ReadRecord<CGambamboStepMsg>(msg->m_pPayload.get()))
                ShowGameRequest(invite->m_value);
            break;
        case MSG_FIGHT_NOTICE_START:
        case MSG_FIGHT_NOTICE_TEXT:
        case MSG_FIGHT_NOTICE_END:
        case MSG_FIGHT_NOTICE_PHASE:
        case MSG_FIGHT_NOTICE_VALUE: {
            auto* notice = ReadRecord<CFightNoticeMsg>(msg->m_pPayload.get());
            if (!notice) break;
            if (msg->m_eventId == MSG_FIGHT_NOTICE_START) {
                ShowBanner(true, notice->m_same ? 1 : 0);
            } else if (msg->m_eventId == MSG_FIGHT_NOTICE_TEXT) {
                ShowTextBanner(notice->m_text, true, notice->m_kind != 0, notice->m_same ? 1 : 0);
            } else if (msg->m_eventId == MSG_FIGHT_NOTICE_END) {
                StartFightClubBoard();
            } else {
                if (notice->m_which != 1) SetFightClubScoreLeft(notice->m_first);
                if (notice->m_which != 0) SetFightClubScoreRight(notice->m_second);
                if (msg->m_eventId == MSG_FIGHT_NOTICE_PHASE) ShowFightClubResult(notice->m_phase);
            }
            break;
        }
        case MSG_OLD_NOTICE:
            if (auto* notice = ReadRecord<COldNoticeMsg>(msg->m_pPayload.get()))
                if (IWebPageView* web = WebPageView()) web->SetPageAddress(notice->m_length, notice->m_text);
            break;
        case MSG_NOTICE:
            if (auto* notice = ReadRecord<CNoticeMsg>(msg->m_pPayload.get()))
                if (IWebPageView* web = WebPageView())
                    web->OpenBoard(notice->m_a, notice->m_length1, notice->m_text1, notice->m_length2,
                                   notice->m_text2);
            break;
        case MSG_OPEN_WEB_PAGE:
            if (auto* page = ReadRecord<COpenWebPageMsg>(msg->m_pPayload.get()))
                if (IWebPageView* web = WebPageView()) web->OpenUrl(page->m_address.c_str());
            break;
        case MSG_SIX_VALUES:
            if (auto* values = ReadRecord<CSixValuesMsg>(msg->m_pPayload.get()))
                if (auto* warp = dynamic_cast<IWarpView*>(m_windows.Get(gamewin::kWarpWindow)))
                    warp->Open(values->m_values);
            break;
        case MSG_TWO_TEXTS:
            if (auto* line = ReadRecord<CChatNameMsg>(msg->m_pPayload.get()))
                if (IOneToOneChat* chat = m_windows.GetOneToOneChat())
                    chat->OnServerChat(line->m_text1, line->m_b, line->m_text2);
            break;
        case MSG_NAME_LIST:
            // The refusal list goes to the one-to-one options window.
            if (CBaseWindow* options = m_windows.Get(gamewin::kOneToOneOptions))
                PostMessageToPort(0, options->GetPort(), 0, msg->m_eventId, std::move(msg->m_pPayload),
                                  nullptr);
            break;
        case MSG_SCENE_LIST:
        case MSG_SCENE_TEXT_LIST:
        case MSG_SCENE_ENTRY_107:
        case MSG_SCENE_ENTRY_108:
        case MSG_SCENE_TEXT:
        case MSG_SCENE_BYTE_TEXT:
        case MSG_SCENE_BYTE_111:
        case MSG_SCENE_TEXT_BYTE:
        case MSG_SCENE_TWO_TEXTS:
            // The buddy list, its groups and the requests go to the messenger.
            if (CBaseWindow* messenger = m_windows.Get(gamewin::kMessenger))
                PostMessageToPort(0, messenger->GetPort(), 0, msg->m_eventId, std::move(msg->m_pPayload),
                                  nullptr);
            break;
        case MSG_STORE_OPEN:
        case MSG_STORE_NOTICE:
        case MSG_STORE_ITEMS:
        case MSG_STORE_CLOSE:
            HandleStoreMessage(msg);
            break;
        case MSG_SCENE_SIGNAL_96:
            // A signal the field has nothing to do with: read and let go.
            ReadRecord<CSceneByteMsg>(msg->m_pPayload.get());
            break;
        case MSG_ID_LIST:
        case MSG_SCENE_PAIR:
        case MSG_SCENE_SIGNAL_99:
        case MSG_SCENE_BYTE:
            HandlePanelMessage(msg);
            break;
        default:
            // No other id is the scene's: its record goes unread (and is
            // reported).
            break;
    }
}

// The personal store's records: the set-up, the open result, the list as
// the server holds it, the close.
void CGameScene::HandleStoreMessage(CMsg* msg) {
    auto* store = dynamic_cast<IUserStoreView*>(m_windows.Get(gamewin::kUserStore));
    CMsgData* payload = msg->m_pPayload.get();
    if (!payload) return;
    if (auto* setup = ReadRecord<CStoreOpenMsg>(payload)) {
        if (store)
            store->BeginSetup(setup->m_flag, setup->m_owner, setup->m_a, uint8_t(setup->m_values.size()),
                              setup->m_values.data());
    } else if (auto* notice = ReadRecord<CStoreNoticeMsg>(payload)) {
        if (store) store->OnOpenResult(notice->m_flag, notice->m_text);
    } else if (auto* items = ReadRecord<CStoreItemsMsg>(payload)) {
        std::vector<UserStoreRecord> records;
        for (const CStoreEntry& e : items->m_entries)
            records.push_back(UserStoreRecord{e.m_a, e.m_b, e.m_value});
        if (store) store->SetItems(records.data(), records.size());
    } else if (ReadRecord<CSignalMsg>(payload)) {
        if (store) store->Reset();
    }
}

// The event panel's messages: 98 opens it with the ready ids and values,
// 95 is a member's answer, 99 closes it, 100 sets its highlight.
void CGameScene::HandlePanelMessage(CMsg* msg) {
    auto* panel =
        g_pWindowMgr ? dynamic_cast<IEventPanel*>(g_pWindowMgr->FindWindowByName("EventPanelWindow", 0, true))
                     : nullptr;
    CMsgData* payload = msg->m_pPayload.get();
    if (!panel || !payload) return;
    if (msg->m_eventId == MSG_SCENE_SIGNAL_99) {
        ReadRecord<CSceneByteMsg>(payload);
        panel->Close();
    } else if (auto* list = ReadRecord<CIdListMsg>(payload)) {
        panel->Open(list->m_a, uint8_t(list->m_count), list->m_ids, list->m_byteCount, list->m_bytes);
    } else if (auto* pair = ReadRecord<CScenePairMsg>(payload)) {
        panel->SetMemberAnswer(pair->m_a, pair->m_b);
    } else if (auto* byte = ReadRecord<CSceneByteMsg>(payload)) {
        panel->SetHighlight(byte->m_value);
    }
}

// ---- Update ----

void CGameScene::StepWorld(ISceneEvents* events) {
    // The characters, their signs' boards and the windows step to one moment.
    const CAniMoment moment;
    // While a page is edited only its window runs.
    if (CBaseWindow* edit = m_albumMode == 3 ? m_windows.Get(gamewin::kAlbumEdit) : nullptr)
        edit->Update();
    else if (g_pWindowMgr)
        g_pWindowMgr->Update();
    if (g_pItemTableMgr) g_pItemTableMgr->UpdateContainers();
    if (g_pPremiumItemNotifyMgr) g_pPremiumItemNotifyMgr->Update();
    const uint32_t now = plat::timeGetTime();
    m_lastElapsed = m_prevUpdate == 0 ? GAME_FIRST_ELAPSED_MS : now - m_prevUpdate;
    m_prevUpdate = now;
    StepFieldCharacters(m_lastElapsed);
    if (g_pAniPlayMgr) g_pAniPlayMgr->UpdateAll();
    if (events) events->Update();
    if (ISceneFieldEffects* effects = GetSceneFieldEffects()) effects->Step();
}

bool CGameScene::Update() {
    ISceneEvents* events = GetSceneEvents();
    // The player's answer in the system window is taken whatever the field
    // is doing: a visual event, a map still loading or a lagging frame kept
    // a Quit answered from ending the program until they were over.
    if (m_frameLag > 0) {
        if (g_pWindowMgr) g_pWindowMgr->Update();
        UpdatePointedTarget();
        UpdateCursorTarget();
        TakeSystemWindowChoice();
        return true;
    }
    const uint32_t start = plat::timeGetTime();
    if (events && events->IsVisualEventRunning()) {
        UpdateDuringEvent();
        TakeSystemWindowChoice();
        return true;
    }
    if (g_pMap) g_pMap->ProcessMessages();
    if (g_pCharMgr) g_pCharMgr->Update();
    if (ISceneScripts* scripts = GetSceneScripts()) scripts->UpdateScripts();
    if (g_pSkillTableMgr) g_pSkillTableMgr->UpdateSkillUses();
    if (!IsWorldReady()) {
        if (g_pMap) g_pMap->Update();
        if (events) events->ProcessQueuedMessages();
        TakeSystemWindowChoice();
        return true;
    }
    m_pPlayer = g_pCharMgr ? g_pCharMgr->GetPlayer() : nullptr;
    StepWorld(events);
    if (m_albumMode == 1) UpdateAlbumFraming();
    if (m_albumMode != 1 && m_albumMode != 3) {
        UpdatePointedTarget();
        UpdateCursorTarget();
    }
    ++g_fieldFrameCounter;
    if (g_pDarknessOverlay) g_pDarknessOverlay->Update();
    StepTransition();
    if (m_pTargetMark && (m_pointedId != -1 || HasQueuedAction())) m_pTargetMark->Update();
    TakeSystemWindowChoice();
    // An event that takes the controls ends the player's held and queued
    // actions: no walk of his runs on through it or after it.
    if (EventBlocksInput()) ClearQueuedActions();
    AskQueuedTalk();
    RepeatHeldButtons();
    UpdateNameMemoMarks();
    m_updateDuration = plat::timeGetTime() - start;
    return true;
}

void CGameScene::UpdateDuringEvent() {
    ISceneEvents* events = GetSceneEvents();
    if (g_pCharMgr) g_pCharMgr->Update();
    // The stage's map is all an event waits for: setting the stage takes the
    // field's characters away, own one included, and its characters step,
    // and are placed anew as the view moves, without it.
    if (!g_pMap || !g_pMap->IsLoaded()) {
        if (g_pMap) g_pMap->Update();
        if (events) events->Update();
        return;
    }
    if (ISceneScripts* scripts = GetSceneScripts()) scripts->UpdateScripts();
    StepWorld(events);
    m_pointedId = m_pointedKind = -1;
    UpdatePointedTarget();
    ++g_fieldFrameCounter;
    if (g_pDarknessOverlay) g_pDarknessOverlay->Update();
    if (m_pTargetMark && (m_pointedId != -1 || HasQueuedAction())) m_pTargetMark->Update();
}

void CGameScene::TakeSystemWindowChoice() {
    CBaseWindow* window = m_windows.GetSystemWindow();
    auto* system = dynamic_cast<ISystemWindowChoice*>(window);
    if (!system || window->IsVisibleInTree()) return;
    const int32_t choice = system->GetChoice();
    if (choice < 0 || choice > 3) return;
    switch (choice) {
        case 0:
            GameSession().SendGameOverChoice();
            break;
        case 1:
            system->SetGameOverMode(false);
            LeaveToConnectScene();
            break;
        case 2:
            system->SetGameOverMode(false);
            LeaveToTitleScene();
            break;
        default:
            if (g_pWindowMgr) g_pWindowMgr->SaveWindowLayout();
            g_quit = true;
            break;
    }
    system->SetChoice(-1);
}

// ---- Hover ----

namespace {

// The box (widened when small) still holds the mouse; the option byte pulls
// the mouse to its centre.
bool KeepInside(AniRect r, int32_t x, int32_t y, size_t snapOption) {
    // Small targets are easier to keep: 20 more pixels on each side of a
    // dimension below 40.
    if (r.right - r.left < 40) {
        r.left -= 20;
        r.right += 20;
    }
    if (r.bottom - r.top < 40) {
        r.top -= 20;
        r.bottom += 20;
    }
    if (x < r.left || x > r.right || y < r.top || y > r.bottom) return false;
    if (g_options.GetByte(snapOption) && x > r.left && x < r.right && y > r.top && y < r.bottom &&
        g_pInputMgr)
        g_pInputMgr->SetMousePos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    return true;
}

}  // namespace

bool CGameScene::KeepPointedTarget(int32_t x, int32_t y) {
    if (!m_pPlayer) return false;
    if (m_pointedKind == POINTED_MAP_OBJECT) {
        CItemObject* item = FindGroundItem(m_pointedId);
        CAniObject* picture = item ? item->GetAniObject() : nullptr;
        return picture && !picture->m_hidden &&
               KeepInside(picture->GetBounds(false, false), x, y, OPT_SNAP_TO_MAP_OBJECT);
    }
    if (!g_pCharMgr || (m_pointedKind != CHAR_KIND_PLAYER && m_pointedKind != CHAR_KIND_MONSTER))
        return false;
    CChar* target = g_pCharMgr->GetChar(uint32_t(m_pointedId));
    CCharData* data = target ? target->GetData() : nullptr;
    CAniObject* body = target ? target->GetAniObject() : nullptr;
    if (!body || !CanPlayerAttack(target) || (data && data->m_motion == MOTION_DEAD)) return false;
    return KeepInside(body->GetBounds(false, false), x, y, OPT_SNAP_TO_TARGET);
}

void CGameScene::UpdatePointedTarget() {
    if (!g_pCharMgr || !g_pInputMgr) return;
    // The field under a window (or a sign or a speech bubble) is not
    // pointed at: its name label would be drawn over the window.
    ICursorObject* cursor = WindowCursor();
    if (!PointAt(g_pInputMgr->m_mouseX, g_pInputMgr->m_mouseY, cursor && cursor->IsOverWindow())) return;
    // Shift over another player opens the player menu on it.
    if (m_pointedKind == CHAR_KIND_PLAYER && (uint16_t(plat::GetAsyncKeyState(plat::VK_SHIFT)) & 0x8000))
        ShowPlayerMenu(g_pCharMgr->GetChar(uint32_t(m_pointedId)));
}

bool CGameScene::PointAt(int32_t x, int32_t y, bool overWindow) {
    if (!g_pCharMgr) return false;
    if (overWindow) {
        m_pointedId = m_pointedKind = -1;
        return true;
    }
    if (KeepPointedTarget(x, y)) return true;
    // An item carried by the cursor keeps the target it was carried from.
    if (ICursorObject* cursor = WindowCursor(); cursor && cursor->GetHeldObject()) return false;
    float distance = 9999.0f;
    CChar* picked =
        g_pCharMgr->PickCharAt(x, y, m_actionMode == 1 || m_actionMode == 2, &distance, m_leftHold != 0);
    if (CItemObject* item = PickGroundItem(x, y)) {
        m_pointedId = int32_t(item->GetSecondId(0));
        m_pointedKind = POINTED_MAP_OBJECT;
    } else if (picked) {
        m_pointedId = int32_t(picked->GetCharId());
        m_pointedKind = picked->GetKind();
    } else {
        m_pointedId = m_pointedKind = -1;
    }
    return true;
}

void CGameScene::UpdateCursorTarget() {
    if (m_transition != GAME_PLAYING || !g_pCursor) return;
    if (m_pointedId != -1) {
        g_pCursor->SetPointed(uint32_t(m_pointedId), uint8_t(m_pointedKind));
        return;
    }
    // With no character or item pointed, a named placed object under the
    // mouse labels the cursor; not one under a window, whose label the
    // cursor would draw over the window.
    ICursorObject* overWindow = WindowCursor();
    MapServerObject* placed = g_pInputMgr && !(overWindow && overWindow->IsOverWindow())
                                  ? PickPlacedObject(g_pInputMgr->m_mouseX, g_pInputMgr->m_mouseY)
                                  : nullptr;
    if (placed && placed->m_name[0])
        g_pCursor->SetPointed(placed->m_id, POINTED_KIND_EVENT_OBJECT);
    else
        g_pCursor->SetPointed(0, 0);
}

void CGameScene::DrawTeamMarks() {
    if (!m_pPlayer || !m_pSecondMark || !g_pCharMgr) return;
    if (IAniEvents* events = GetAniEvents(); events && events->IsFieldScriptRunning()) return;
    CCharData* data = m_pPlayer->GetData();
    if (!data) return;
    for (const CTeamMember& member : data->Party().Members()) {
        CChar* c = g_pCharMgr->FindCharByName(member.m_name);
        CAniObject* body = c ? c->GetAniObject() : nullptr;
        if (!body || body->m_hidden) continue;
        m_pSecondMark->SetScreenPosition(c->GetX(), c->GetY() - body->GetHeight(), 0);
        m_pSecondMark->Draw();
    }
}

// ---- Input ----

void CGameScene::RebuildFrameRateLine() {
    const std::string& line = m_lines.FrameRate(g_pMainMgr ? g_pMainMgr->GetFrameRate() : 0.0f,
                                                g_options.GetByte(OPT_FRAME_SKIP) != 0);
    if (std::strcmp(line.c_str(), m_frameRateLine) != 0)
        std::snprintf(m_frameRateLine, sizeof m_frameRateLine, "%s", line.c_str());
}

// ---- Drawing ----

CChar* CGameScene::TargetMarkChar() {
    const bool queued = HasQueuedTarget();
    const int32_t id = queued ? m_queuedId : m_pointedId;
    const int32_t kind = queued ? m_queuedKind : m_pointedKind;
    if (id == -1 || kind < 0 || kind > 2 || !g_pCharMgr) return nullptr;
    CChar* target = g_pCharMgr->GetChar(uint32_t(id));
    if (!target) return nullptr;
    if (!queued) {
        auto* npc = dynamic_cast<CNpcChar*>(target);
        if (npc && npc->IsUserShopMerchant() && g_options.GetByte(OPT_SHOW_MERCHANT_MARK) == 0)
            return nullptr;
    }
    return target;
}

bool CGameScene::DrawVersionAndClock() {
    if (g_darkScreen) return false;
    if (CBaseWindow* web = m_windows.GetWebWindow(); web && web->IsVisibleInTree()) return false;
    if (!g_pTextRenderer) return true;
    const int32_t x = GetDisplaySettings().screenWidth - GAME_LINES_RIGHT_OFFSET;
    CSurfaceResource* surface = g_pDirectDraw ? g_pDirectDraw->GetRenderSurface() : nullptr;
    const std::string& version = m_lines.Version(g_config.m_clientVersion, g_options);
    g_pTextRenderer->QueueString(surface, x, GAME_VERSION_LINE_Y, version.c_str(), 0, 0xFFFFFF, 2,
                                 &m_versionRun);
    const plat::LocalTime now = plat::GetLocalTime();
    const std::string& clock =
        m_lines.Clock(now.month, now.day, now.hour, now.minute, g_showFrameRate ? m_frameRateLine : nullptr);
    g_pTextRenderer->DrawString(m_clockRun, surface, x, GAME_CLOCK_LINE_Y, clock.c_str(), 0, 0xFFFFFF, 2,
                                true);
    g_pTextRenderer->FlushQueuedStrings();
    return true;
}

void CGameScene::DrawField() {
    const CAniMoment moment;
    ISceneEvents* events = GetSceneEvents();
    if (ISceneScripts* scripts = GetSceneScripts()) scripts->DrawScripts();
    m_oneFrameLine[0] = 0;
    if (g_pRenderQueue) g_pRenderQueue->Reset();
    if (g_pMap) g_pMap->Draw();
    if (g_pAniPlayMgr && g_pRenderQueue) g_pAniPlayMgr->QueueAll(*g_pRenderQueue);
    // The float on the water is drawn among the field's objects while it is out.
    if (IFishingView* fishing = FishingView(); fishing && g_pRenderQueue) {
        const int32_t state = fishing->GetFishingState();
        if (CBaseObject* lure = fishing->GetLureObject(); lure && (state == 2 || state == 4))
            g_pRenderQueue->AddObject(lure);
    }
    if (g_pCharMgr) g_pCharMgr->RefreshCharDisplay();
    if (events) events->QueueEventObjects();
    if (ISceneFieldEffects* effects = GetSceneFieldEffects()) effects->Queue();
    if (g_pRenderQueue) g_pRenderQueue->Draw();
    if (ISceneFieldEffects* effects = GetSceneFieldEffects()) effects->DrawAmbient();
    // The player's own gauges, over the field's objects; not in a picture
    // being framed or taken.
    if (CChar* player = g_pCharMgr ? g_pCharMgr->GetPlayer() : nullptr; player && m_albumMode == 0)
        player->UpdatePlayerBars();
    if (CChar* target = TargetMarkChar(); target && m_pTargetMark) {
        m_pTargetMark->SetMotion(target->GetKind() == CHAR_KIND_MONSTER ? 1 : 0);
        CAniObject* body = target->GetAniObject();
        const int32_t top = body ? body->GetAniTopExtent() : 0;
        // Raised to the picture's top on the character's own point: a point
        // moved up the map would stand to the character's left on the screen.
        m_pTargetMark->SetMapPosition(target->m_x, target->m_y, top);
        m_pTargetMark->Draw();
        if (HasQueuedTarget() && g_options.GetByte(OPT_QUEUED_TARGET_BAR) == 1) target->UpdateEnergyBar(-1);
    }
    if (g_options.GetByte(OPT_PARTY_MARKS) == 1) DrawTeamMarks();
    if (g_pMap) g_pMap->DrawWeatherLayers();
    if (g_pDarknessOverlay) g_pDarknessOverlay->Draw();
    if (g_showStageGrid && g_pMap) g_pMap->DrawStageGrid();
    if (ISceneFieldEffects* effects = GetSceneFieldEffects()) effects->DrawScreenEffects();
    if (events) events->Draw();
    m_overlays.DrawWornEquipmentWarning(m_pPlayer);
    // What stands over the field's characters (the pointed one's name, the
    // name memo's marks) goes under the windows: a window over them hides
    // them rather than showing a name inside its boxes.
    if (g_pCursor) g_pCursor->DrawPointedLabel();
    DrawNameMemoMarks();
    // The version and clock lines and the stage's number (small in the upper
    // right corner) are the field's: a window opened over them (the
    // one-to-one chat at the top right) shows its title whole.
    DrawVersionAndClock();
    if (g_pMap) g_pMap->DrawSmallStageNumber();
    if (g_pWindowMgr) g_pWindowMgr->Draw();
    if (g_pMap) g_pMap->DrawFieldObjects();
    m_overlays.ShowBanner(false, 0);
    m_overlays.ShowTextBanner(nullptr, false, false, 0);
    m_overlays.DrawFightClubBoard();
    m_overlays.DrawNotice();
}

// An event's stage is laid out for an 800 x 600 screen: on a larger one its
// centred 800 x 600 is stretched over the whole frame before the event's own
// pictures and the windows are drawn over it.
void CGameScene::StretchEventStage() {
    CSurfaceResource* frame = g_pDirectDraw ? g_pDirectDraw->GetRenderSurface() : nullptr;
    if (!frame) return;
    const int32_t w = frame->GetWidth(), h = frame->GetHeight();
    const plat::raster::Rect stage{w / 2 - 400, h / 2 - 300, w / 2 + 400, h / 2 + 300};
    // An 800 x 600 frame is its own stage.
    if (stage.left == 0 && stage.top == 0 && stage.right == w && stage.bottom == h) return;
    frame->StretchBltTo(frame, plat::raster::Rect{0, 0, w, h}, stage);
}

bool CGameScene::Draw() {
    ISceneEvents* events = GetSceneEvents();
    if (events && events->IsVisualEventRunning()) {
        if (events->IsScreenBusy()) {
            events->Draw();
            return true;
        }
        if (ISceneScripts* scripts = GetSceneScripts()) scripts->DrawScripts();
        if (g_pRenderQueue) g_pRenderQueue->Reset();
        if (g_pMap) g_pMap->Draw();
        if (g_pAniPlayMgr && g_pRenderQueue) g_pAniPlayMgr->QueueAll(*g_pRenderQueue);
        if (g_pCharMgr) g_pCharMgr->RefreshCharDisplay();
        events->QueueEventObjects();
        if (g_pRenderQueue) g_pRenderQueue->Draw();
        if (g_pMap) g_pMap->DrawWeatherLayers();
        if (g_pDarknessOverlay) g_pDarknessOverlay->Draw();
        if (g_showStageGrid && g_pMap) g_pMap->DrawStageGrid();
        StretchEventStage();
        events->Draw();
        DrawVersionAndClock();
        if (g_pWindowMgr) g_pWindowMgr->Draw();
        if (g_pMap) g_pMap->DrawFieldObjects();
        if (CSurfaceResource* second = g_pDirect3D ? g_pDirect3D->GetSecondSurface() : nullptr)
            second->FillSurface(0, nullptr);
        return true;
    }
    if (CBaseWindow* edit = m_albumMode == 3 ? m_windows.Get(gamewin::kAlbumEdit) : nullptr) {
        edit->Draw();
        return true;
    }
    if (m_telescope) {
        if (CBaseWindow* telescope = m_windows.Get(gamewin::kTelescope))
            telescope->Draw();
        else
            StartScreenFade();  // the view went away: back to the field
        return true;
    }
    if (!IsWorldReady() || !IsMapReady()) return true;
    const uint32_t now = plat::timeGetTime();
    if (g_options.GetByte(OPT_FRAME_SKIP)) {
        m_frameLag += int32_t(now - m_lastDraw) - int32_t(GAME_FRAME_MS);
        if (m_frameLag > 1000 || m_frameLag < -1000) m_frameLag = 0;
    } else {
        m_frameLag = 0;
    }
    m_lastDraw = now;
    if (m_transition == GAME_WAITING_FOR_MAP) {
        plat::Sleep(10);
        return true;
    }
    if (m_transition == GAME_MAP_READY && !m_fade.IsStarted()) {
        m_fade.Start(FADE_IN, SCENE_FADE_MS);
        m_fade.Update();
        ShowCursorObject(true);
    }
    if (events && events->IsScreenBusy()) {
        events->Draw();
        DrawVersionAndClock();
    } else {
        DrawField();
    }
    if (m_albumMode == 1) DrawAlbumFraming();
    if (m_albumMode == 2) CaptureAlbumPicture();
    return true;
}
