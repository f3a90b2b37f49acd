/*
 * Ties window names to functions that build the matching classes, so that a window can be made
 * from its name alone. InstallPlayWindowClasses hands over pointers to instances of Make and
 * constructs no window itself; the constructor runs when such a function is called. The
 * registration therefore has to come before the first request for one of these names.
 */
#include "windows/play/play_startup.h"

#include "ui/scene_windows.h"
#include "ui/window_mgr.h"
#include "windows/play/char_create_window.h"
#include "windows/play/char_info_window.h"
#include "windows/play/char_message_window.h"
#include "windows/play/char_select_window.h"
#include "windows/play/chat_input_window.h"
#include "windows/play/chat_window.h"
#include "windows/play/combo_setup_window.h"
#include "windows/play/combo_timer_window.h"
#include "windows/play/combo_window.h"
#include "windows/play/healer_window.h"
#include "windows/play/item_equip_window.h"
#include "windows/play/item_exchange_window.h"
#include "windows/play/item_inventory_window.h"
#include "windows/play/main_interface.h"
#include "windows/play/mini_team_window.h"
#include "windows/play/minimap_window.h"
#include "windows/play/npc_function_menu.h"
#include "windows/play/option_window.h"
#include "windows/play/pc_function_menu.h"
#include "windows/play/quick_slot_window.h"
#include "windows/play/sinsu_function_menu.h"
#include "windows/play/skill_window.h"
#include "windows/play/status_icon_window.h"
#include "windows/play/system_window.h"
#include "windows/play/team_window.h"
#include "windows/play/title_screen.h"
#include "windows/play/trade_window.h"
#include "windows/play/world_map_window.h"

namespace {

// Gives every class a plain function of one and the same signature, which is what a table of
// makers needs. W must have a constructor without arguments and be fully defined here, hence the
// long list of includes. The caller receives a raw pointer to a new object.
template <class W>
CBaseWindow* Make() {
    return new W;
}

}  // namespace

// A new window class needs its header included above and a line here under the same name constant
// that other code looks it up by.
void InstallPlayWindowClasses() {
    RegisterWindowClass(TITLE_SCREEN_WINDOW_NAME, Make<CTitleScreen>);
    RegisterWindowClass(CHAR_SELECT_WINDOW_NAME, Make<CCharSelectWindow>);
    RegisterWindowClass(CHAR_CREATE_WINDOW_NAME, Make<CCharCreateWindow>);
    RegisterWindowClass(MAIN_INTERFACE_NAME, Make<CMainInterface>);
    RegisterWindowClass(CHAT_WINDOW_NAME, Make<CChatWindow>);
    RegisterWindowClass(CHAT_INPUT_NAME, Make<CChatInputWindow>);
    RegisterWindowClass(HEADWORD_NAME, Make<CHeadwordWindow>);
    RegisterWindowClass(CHAR_MESSAGE_WINDOW_NAME, Make<CCharMessageWindow>);
    RegisterWindowClass(STATUS_ICON_WINDOW_NAME, Make<CAbnormalStatusIconWin>);
    RegisterWindowClass(INVENTORY_WINDOW_NAME, Make<CItemInventoryWindow>);
    RegisterWindowClass(EQUIP_WINDOW_NAME, Make<CItemEquipWindow>);
    RegisterWindowClass(QUICK_SLOT_WINDOW_NAME, Make<CQuickSlotWindow>);
    // This name comes out of an array, so it changes with the HUD_CHAR_INFO entry of
    // HUD_WINDOW_NAMES.
    RegisterWindowClass(HUD_WINDOW_NAMES[HUD_CHAR_INFO], Make<CCharInfoWindow>);
    RegisterWindowClass(SKILL_WINDOW_NAME, Make<CSkillWindow>);
    RegisterWindowClass(COMBO_WINDOW_NAME, Make<CComboWindow>);
    RegisterWindowClass(COMBO_SETUP_WINDOW_NAME, Make<CComboSetupWindow>);
    RegisterWindowClass(COMBO_TIMER_NAME, Make<CComboTimerWindow>);
    RegisterWindowClass(TRADE_WINDOW_NAME, Make<CTradeWindow>);
    RegisterWindowClass(NPC_MENU_WINDOW_NAME, Make<CNPCFunctionSelectWin>);
    RegisterWindowClass(SYSTEM_WINDOW_NAME, Make<CSystemWindow>);
    RegisterWindowClass(WORLD_MAP_WINDOW_NAME, Make<CWorldMapWindow>);
    RegisterWindowClass(mapwin::kMinimapWindow, Make<CMinimapWindow>);
    RegisterWindowClass(OPTION_WINDOW_NAME, Make<COptionWindow>);
    RegisterWindowClass(TEAM_WINDOW_NAME, Make<CTeamWindow>);
    RegisterWindowClass(MINI_TEAM_WINDOW_NAME, Make<CMiniTeamWindow>);
    // This class also derives from IFunctionMenu; the return in Make converts the pointer to its
    // CBaseWindow part.
    RegisterWindowClass(PC_MENU_WINDOW_NAME, Make<CPCFunctionSelectWin>);
    RegisterWindowClass(ITEM_EXCHANGE_WINDOW_NAME, Make<CItemExchangeWindow>);
    RegisterWindowClass(NPC_HEAL_WINDOW_NAME, Make<CHealerInterface>);
    RegisterWindowClass(SINSU_MENU_WINDOW_NAME, Make<CSinsuFunctionSelectWin>);
}
