/*
 * Takes the process from its options to its shutdown. RunApplication makes the file and text
 * slots, opens the window, calls InitApplication for the remaining managers and stays in
 * PumpMessages until the program ends. Objects are made through CreateSlot, which announces a slot
 * after making it, and removed through DestroySlot, which announces it before deleting. The global
 * pointers defined here are shared state: null means that the object does not exist.
 */
#include "core/application.h"

#include <cstring>

#include "core/app_state.h"
#include "core/config.h"
#include "core/global_objects.h"
#include "core/input_mgr.h"
#include "core/main_mgr.h"
#include "core/main_window.h"
#include "core/message.h"
#include "core/util.h"
#include "platform/clock.h"
#include "platform/window.h"

bool g_quit = false;
bool g_active = false;
plat::WindowHandle g_hMainWnd = nullptr;
CLockedMsgObject* g_pGlobalMsgQueue = nullptr;
uint8_t g_cipherMode = 0;
uint8_t g_showFrameRate = 0;
uint8_t g_darkScreen = 0;
uint8_t g_showStageGrid = 0;
uint32_t g_fieldFrameCounter = 0;
char g_textBuffers[14][64];
char g_currentCharName[100];
uint8_t g_workArea[1000];

namespace {

// The core's own global objects, made and deleted at their places in the order.
bool MakeSlot(GlobalSlot slot) {
    switch (slot) {
        case GlobalSlot::GlobalMsgQueue:
            // The null test keeps an existing queue when the slot is made again.
            if (!g_pGlobalMsgQueue) g_pGlobalMsgQueue = new CLockedMsgObject;
            return true;
        case GlobalSlot::InputMgr:
            // The device set may have made it already.
            if (!g_pInputMgr) {
                g_pInputMgr = new CInputMgr;
                g_pInputMgr->Init(g_config.m_screenWidth, g_config.m_screenHeight);
            }
            return true;
        case GlobalSlot::MainMgr:
            if (!g_pMainMgr) g_pMainMgr = new CMainMgr;
            // Set on each call, even when the manager already existed.
            g_pMainMgr->SetFrameRate(CMainMgr::DEFAULT_FRAME_RATE);
            return true;
        default:
            return CreateGlobal(slot);
    }
}

// Takes the pointer by reference and clears it, so a second call deletes nothing and MakeSlot can
// make the object anew.
template <class T>
void DeleteGlobal(T*& pointer) {
    delete pointer;
    pointer = nullptr;
}

void DeleteSlot(GlobalSlot slot) {
    switch (slot) {
        case GlobalSlot::GlobalMsgQueue:
            DeleteGlobal(g_pGlobalMsgQueue);
            break;
        case GlobalSlot::InputMgr:
            // Runs first, while g_pInputMgr still points to the live object.
            DestroyGlobal(slot);
            DeleteGlobal(g_pInputMgr);
            break;
        case GlobalSlot::MainMgr:
            DeleteGlobal(g_pMainMgr);
            break;
        default:
            DestroyGlobal(slot);
            break;
    }
}

// A slot that could not be made is not announced.
bool CreateSlot(GlobalSlot slot) {
    if (!MakeSlot(slot)) return false;
    NotifyGlobalSlot(slot, true);
    return true;
}

void DestroySlot(GlobalSlot slot) {
    NotifyGlobalSlot(slot, false);
    DeleteSlot(slot);
}

// Both ends are included. The first failure stops the loop and leaves the slots already made in
// place.
bool CreateSlots(GlobalSlot first, GlobalSlot last) {
    for (int i = int(first); i <= int(last); ++i)
        if (!CreateSlot(GlobalSlot(i))) return false;
    return true;
}

}  // namespace

// Only the network, DirectX and font slots can make this fail. Nothing is undone here on failure:
// RunApplication calls ShutdownApplication in either case.
bool InitApplication() {
    plat::timeBeginPeriod(1);
    memset(g_textBuffers, 0, sizeof(g_textBuffers));
    CreateSlot(GlobalSlot::TextBuffers);
    memset(g_workArea, 0, sizeof(g_workArea));
    // Without m_useServer the slot is skipped, which does not count as a failure.
    if (g_config.m_useServer && !CreateSlot(GlobalSlot::Network)) return false;

    InitSqrtTable();
    CreateSlot(GlobalSlot::ResourceCaches);
    CreateSlot(GlobalSlot::GlobalMsgQueue);
    if (!CreateSlot(GlobalSlot::DirectX)) return false;
    CreateSlot(GlobalSlot::InputMgr);
    CreateSlot(GlobalSlot::MapModel3DMgr);
    CreateSlot(GlobalSlot::MainMgr);
    if (!CreateSlot(GlobalSlot::Fonts)) return false;

    // A manager that cannot be made leaves its pointer null; start-up goes on.
    for (int i = int(GlobalSlot::WindowMgr); i <= int(GlobalSlot::DarknessOverlay); ++i)
        CreateSlot(GlobalSlot(i));
    // Both switches must be set to skip the sound manager: with music off but effects on it is
    // still made.
    bool soundOff = g_options.GetByte(OPT_MUSIC_OFF) && g_options.GetByte(OPT_EFFECTS_OFF);
    if (!soundOff && !CreateSlot(GlobalSlot::SoundMgr)) g_config.m_sound = false;  // no audio device
    for (int i = int(GlobalSlot::ScriptMgr); i <= int(GlobalSlot::ToonObjMgr); ++i) CreateSlot(GlobalSlot(i));
    g_textFocus = false;
    CreateSlot(GlobalSlot::AfterManagers);
    for (int i = int(GlobalSlot::EffectPlayerMgr); i <= int(GlobalSlot::PremiumItemNotifyMgr); ++i)
        CreateSlot(GlobalSlot(i));

    // Reached only when no required step has failed.
    g_cipherMode = 1;
    return true;
}

bool ShutdownApplication() {
    // Goes through the whole list whether or not a slot was made, so it also serves a start-up
    // that broke off halfway.
    for (int i = 0; i < kShutdownOrderCount; ++i) DestroySlot(kShutdownOrder[i]);
    plat::timeEndPeriod(1);
    return true;
}

int RunApplication() {
    g_quit = false;
    LoadOptions();
    LoadConfig();
    // Returns before a slot or window exists, so there is nothing to take down.
    if (!ParseCommandLine() || g_quit) return EXIT_NORMAL;

    CreateSlots(GlobalSlot::FileJobMgr, GlobalSlot::PackArchive);  // the pack's open result is not checked
    CreateSlot(GlobalSlot::TextTables);

    int status = EXIT_NORMAL;
    g_hMainWnd = CreateMainWindow(g_config.m_screenWidth, g_config.m_screenHeight, g_config.m_fullScreen);
    if (!g_hMainWnd) {
        status = EXIT_STARTUP_FAILED;
    } else {
        CreateSlot(GlobalSlot::Firewall);
        if (!InitApplication()) {
            status = EXIT_STARTUP_FAILED;
        } else {
            CreateSlot(GlobalSlot::SoundConfig);
            CreateSlot(GlobalSlot::StartObjects);
            // g_pMainMgr is set here, because InitApplication returned true only after making its
            // slot.
            g_pMainMgr->PumpMessages();
            // A failed start does not get this far and so saves no options.
            SaveOptions();
        }
    }
    ShutdownApplication();
    plat::DestroyWindow(g_hMainWnd);
    g_hMainWnd = nullptr;
    DestroySlot(GlobalSlot::TextTables);
    return status;
}
