/*
 * Runs the field without a server to play one visual event, then returns to the title. Create
 * raises an option byte, adds the local character and switches server mode off; the first Update
 * starts the event, and later ones advance the world through RunWorldFrame until the event stops
 * running. Draw paints the field and the event in layers. Release restores the saved settings and
 * empties the field managers.
 */
#include "scenes/offline_scene.h"

#include "anim/ani_play_mgr.h"
#include "anim/darkness_overlay.h"
#include "anim/render_queue.h"
#include "core/app_state.h"
#include "core/config.h"
#include "data/char_resource_mgr.h"
#include "data/item_table_mgr.h"
#include "net/handlers/char_records.h"
#include "platform/clock.h"
#include "scenes/intro_movie_scene.h"
#include "ui/base_window.h"
#include "ui/window_mgr.h"
#include "world/chars/char.h"
#include "world/chars/char_mgr.h"
#include "world/map/map.h"

// The sign is tested before the cast to unsigned, because -1 would wrap and give PLAYER_ID_BASE -
// 1, an id below the base. A negative number and a missing table manager both give the base
// without a look-up.
uint32_t LocalCharResourceId() {
    const int32_t number = g_config.m_charNum;
    if (number < 0 || !g_pCharResourceMgr) return PLAYER_ID_BASE;
    const uint32_t id = PLAYER_ID_BASE + uint32_t(number);
    return g_pCharResourceMgr->FindRow(id, 0) >= 0 ? id : PLAYER_ID_BASE;
}

COfflineScene::COfflineScene() {
    COfflineScene::Create();
}

COfflineScene::~COfflineScene() {
    COfflineScene::Release();
}

bool COfflineScene::Create() {
    CBaseObject::Create();
    SetKindId(SCENE_OFFLINE);
    m_started = false;
    m_lastFrame = 0;
    m_savedByte = g_options.GetByte(OPT_SCENE_FORCED);
    g_options.SetByte(OPT_SCENE_FORCED, 1);
    m_forced = true;
    AddLocalCharacter();
    m_selection.Assign(nullptr);
    if (ISceneEvents* events = GetSceneEvents()) {
        if (CBaseWindow* window = events->MakeEventSelectionWindow()) {
            window->Hide();
            // With a window manager the window becomes its child and the scene keeps only a weak
            // reference. Without one nothing would own the window, so it is deleted here and
            // m_selection stays empty.
            if (g_pWindowMgr) {
                g_pWindowMgr->AddChild(window);
                m_selection.Assign(window);
            } else {
                delete window;
            }
        }
    }
    m_savedServerMode = g_config.m_useServer;
    g_config.m_useServer = false;
    return true;
}

void COfflineScene::AddLocalCharacter() {
    if (!g_pCharMgr) return;
    g_pCharMgr->RemoveAllChars(false);
    CCharCreateMsg msg;
    msg.m_ownFlag = 1;
    CopyRecordText(msg.m_name, OFFLINE_CHAR_NAME);
    CopyRecordText(msg.m_secondName, OFFLINE_CHAR_NAME);
    msg.m_resourceId = LocalCharResourceId();
    // One step of the configured start point spans four tiles: a start X of 25 becomes tile 100.
    msg.m_tileX = uint32_t(g_config.m_startPointX) * 4;
    msg.m_tileY = uint32_t(g_config.m_startPointY) * 4;
    // The character file of "Cardane.INI" (-1: the type's own animation).
    msg.m_creationParam = g_config.m_charFileId;
    g_pCharMgr->AddOrUpdateChar(msg);
}

bool COfflineScene::Release() {
    // On a second call, such as the destructor's after an explicit Release, only the base part
    // runs. Otherwise the saved values would overwrite settings changed since, and a field already
    // filled again would be emptied.
    if (!m_forced) return CBaseObject::Release();
    m_forced = false;
    g_config.m_useServer = m_savedServerMode;
    g_options.SetByte(OPT_SCENE_FORCED, m_savedByte);
    if (CBaseWindow* window = GetEventSelectionWindow(); window && g_pWindowMgr)
        g_pWindowMgr->CloseWindow(window);
    m_selection.Assign(nullptr);
    ResetFieldManagers();
    if (ISceneScripts* scripts = GetSceneScripts()) scripts->ResetScripts();
    if (g_pAniPlayMgr) g_pAniPlayMgr->Release();
    ISceneEvents* events = GetSceneEvents();
    ClearCursorPointedObject();
    if (g_pWindowMgr) g_pWindowMgr->CloseMessageBoxes();
    if (events) {
        events->EndCurrentEvent();
        events->SetEventActive(false);
        events->SetControlLock(false);
    }
    return CBaseObject::Release();
}

bool COfflineScene::Update() {
    if (g_pWindowMgr) g_pWindowMgr->Update();
    if (HasLeft()) return true;
    ISceneEvents* events = GetSceneEvents();
    // Runs once. An event that does not start is caught by the check below in the same frame, so
    // the scene leaves at once.
    if (!m_started) {
        m_started = true;
        ShowCursorObject(false);
        PrepareSceneScreen(false);
        if (events) events->StartVisualEvent(OFFLINE_EVENT_FILE);
    }
    // Without an event running (none started, or it ended) the scene is over.
    if (!events || !events->IsVisualEventRunning()) {
        LeaveTo(SCENE_TITLE);
        return true;
    }
    RunWorldFrame();
    return true;
}

void COfflineScene::RunWorldFrame() {
    ISceneEvents* events = GetSceneEvents();
    if (g_pCharMgr) g_pCharMgr->Update();
    // Until the map is loaded the clock is not read, so time spent loading before the first full
    // frame is not counted as elapsed: that frame still gets FIRST_FRAME_MS.
    if (!g_pMap || !g_pMap->IsLoaded()) {
        if (g_pMap) g_pMap->Update();
        if (events) events->Update();
        return;
    }
    if (ISceneScripts* scripts = GetSceneScripts()) scripts->UpdateScripts();
    if (g_pItemTableMgr) g_pItemTableMgr->UpdateContainers();
    const uint32_t now = plat::timeGetTime();
    // The unsigned subtraction stays right when the millisecond clock wraps: from 0xFFFFFFF0 to
    // 0x00000010 it gives 32.
    const uint32_t elapsed = m_lastFrame == 0 ? FIRST_FRAME_MS : now - m_lastFrame;
    // Zero means that no frame has run yet, so a clock reading of 0 is stored as 1.
    m_lastFrame = now ? now : 1;
    StepFieldCharacters(elapsed);
    if (g_pAniPlayMgr) g_pAniPlayMgr->UpdateAll();
    if (events) events->Update();
    ++g_fieldFrameCounter;
    if (g_pDarknessOverlay) g_pDarknessOverlay->Update();
}

bool COfflineScene::Draw() {
    ISceneEvents* events = GetSceneEvents();
    if (!events || !events->HasCurrentEvent() || !events->IsVisualEventRunning() ||
        !events->IsCurrentEventDrawn())
        return true;
    if (!g_pMap || !g_pMap->IsReady() || !g_pMap->IsLoaded()) return true;
    if (events->IsScreenBusy()) {
        events->Draw();
        return true;
    }
    if (ISceneScripts* scripts = GetSceneScripts()) scripts->DrawScripts();
    // The frame's draw queue starts empty.
    if (g_pRenderQueue) g_pRenderQueue->Reset();
    g_pMap->Draw();
    if (g_pCharMgr) g_pCharMgr->RefreshCharDisplay();
    // Must fall between the queue's Reset and its Draw: entries queued earlier would be wiped, and
    // later ones would miss this frame's drawing.
    events->QueueEventObjects();
    if (g_pRenderQueue) g_pRenderQueue->Draw();
    g_pMap->DrawWeatherLayers();
    // The darkness shows only while the game screen is up: here, after the
    // title, its switch is off and the event's stage shows lit.
    if (g_pDarknessOverlay) g_pDarknessOverlay->Draw();
    if (g_showStageGrid) g_pMap->DrawStageGrid();
    events->Draw();
    if (g_pWindowMgr) g_pWindowMgr->Draw();
    g_pMap->DrawFieldObjects();
    return true;
}

bool COfflineScene::ProcessSceneInput() {
    // The windows get the input first, so an Escape that one of them takes out of the queue does
    // not end the scene.
    if (g_pWindowMgr) g_pWindowMgr->ProcessInput();
    if (TakeEscapeKeys()) LeaveTo(SCENE_TITLE);
    return true;
}

CBaseWindow* COfflineScene::GetEventSelectionWindow() const {
    return m_selection.GetAs<CBaseWindow>();
}
