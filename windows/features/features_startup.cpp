/*
 * Fills the window class table, pairing each feature window's identifier with a function that
 * makes that window. Registration passes only the function, so no window is built here; one comes
 * into being when its function is called. The item-use rule for cooking is installed in the same
 * pass. The call has to run before a scene asks for one of these windows by identifier.
 */
#include "windows/features/features_startup.h"

#include "ui/window_mgr.h"
#include "windows/features/album_edit_window.h"
#include "windows/features/album_view_window.h"
#include "windows/features/ats_account_window.h"
#include "windows/features/clock_window.h"
#include "windows/features/cooking_windows.h"
#include "windows/features/deposit_window.h"
#include "windows/features/equip_ability_window.h"
#include "windows/features/event_log_window.h"
#include "windows/features/fishing_window.h"
#include "windows/features/gambambo_win.h"
#include "windows/features/magic_roulette_win.h"
#include "windows/features/pet_incubator_window.h"
#include "windows/features/pet_window.h"
#include "windows/features/premium_notice_window.h"
#include "windows/features/reply_window.h"
#include "windows/features/telescope_window.h"
#include "windows/features/ticker_window.h"
#include "windows/features/timer_window.h"
#include "windows/features/user_store_window.h"
#include "windows/features/warp_window.h"
#include "windows/features/web_window.h"
#include "world/chars/char_services.h"

namespace {

// One instance of this template for each window class gives the table plain functions of a single
// signature. W needs a default constructor and must derive from CBaseWindow, or the return does
// not compile. The result is a bare pointer from new, so whoever calls the function takes on its
// ownership.
template <class W>
CBaseWindow* Make() {
    return new W;
}

}  // namespace

void InstallFeatureWindowClasses() {
    // Each feature window adds its RegisterWindowClass line here.
    RegisterWindowClass(EVENT_LOG_WINDOW_NAME, Make<CEventLogWindow>);
    RegisterWindowClass(ALBUM_VIEW_WINDOW_NAME, Make<CPetAlbumViewWindow>);
    RegisterWindowClass(ALBUM_EDIT_WINDOW_NAME, Make<CPetAlbumEditWindow>);
    RegisterWindowClass(WEB_WINDOW_NAME, Make<CWebWindow>);
    RegisterWindowClass(WARP_WINDOW_CLASS, Make<CWarpWindow>);
    RegisterWindowClass(TIMER_WINDOW_NAME, Make<CTimerWindow>);
    RegisterWindowClass(CLOCK_WINDOW_NAME, Make<CClockWindow>);
    RegisterWindowClass(TELESCOPE_WINDOW_NAME, Make<CTelescopeWindow>);
    RegisterWindowClass(REPLY_WINDOW_NAME, Make<CReplyWindow>);
    RegisterWindowClass(TICKER_WINDOW_NAME, Make<CTickerWin>);
    RegisterWindowClass(PREMIUM_NOTICE_NAME, Make<CPremiumItemNotificationWin>);
    RegisterWindowClass(RECIPE_WINDOW_ID, Make<CCookingRecipeWindow>);
    RegisterWindowClass(COOKBOOK_WINDOW_ID, Make<CCookBookWindow>);
    // This is not a window class. It hands over the address of the rule object that CookingUseRule
    // returns, which is how using an item can reach the cooking code.
    SetItemClassUseRule(&CookingUseRule());
    RegisterWindowClass(DEPOSIT_WINDOW_NAME, Make<CDepositWindow>);
    RegisterWindowClass(USER_STORE_WINDOW_NAME, Make<CUserStoreWindow>);
    RegisterWindowClass(PET_WINDOW_NAME, Make<CPetWindow>);
    RegisterWindowClass(INCUBATOR_WINDOW_CLASS, Make<CPetIncubatorWindow>);
    RegisterWindowClass(EQUIP_ABILITY_WINDOW_CLASS, Make<CEquipEquipmentAbilityWin>);
    RegisterWindowClass(FISHING_WINDOW_ID, Make<CFishingWindow>);
    RegisterWindowClass(ACCOUNT_WINDOW_NAME, Make<CATSAccountWin>);
    RegisterWindowClass(ROULETTE_WINDOW_NAME, Make<CMagicRouletteWin>);
    RegisterWindowClass(GAMBLE_WINDOW_NAME, Make<CGambamboWin>);
}
