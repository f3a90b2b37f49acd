/*
 * Binds window names to functions that make the windows, so that other code can ask for a window
 * by its name alone. The functions are template instances: the class, the edit box kind or the
 * macro index is fixed at compile time, because the table is given a function without parameters.
 * Installing makes no window yet; it has to run before the first window is asked for by one of
 * these names. The chat list takes another way: it is made directly and handed over behind its
 * interface.
 */
#include "windows/community/community_startup.h"

#include <string>
#include <utility>

#include "ui/window_mgr.h"
#include "windows/community/char_sign_window.h"
#include "windows/community/chat_log_list.h"
#include "windows/community/chat_macro_window.h"
#include "windows/community/club_base_window.h"
#include "windows/community/club_deposit_win.h"
#include "windows/community/club_dialogs.h"
#include "windows/community/club_forms.h"
#include "windows/community/club_grade_input.h"
#include "windows/community/club_mark_window.h"
#include "windows/community/ctf_room_windows.h"
#include "windows/community/emoticon_window.h"
#include "windows/community/fight_club_config.h"
#include "windows/community/fight_club_windows.h"
#include "windows/community/fortress_board_win.h"
#include "windows/community/messenger_edit_window.h"
#include "windows/community/messenger_window.h"
#include "windows/community/name_memo_window.h"
#include "windows/community/one_to_one_chat_window.h"
#include "windows/community/one_to_one_option_window.h"
#include "windows/community/sign_extend_window.h"
#include "windows/community/tjs_room_windows.h"

namespace {

// The instance's address goes into the class table. Each call makes a fresh default-constructed
// window and hands it out as a raw pointer, so the caller takes charge of it.
template <class W>
CBaseWindow* Make() {
    return new W;
}

// The box's constructor needs a kind that a maker cannot be passed, so the kind is part of the
// maker's type. Kinds 0 and 1 serve the boxes of each chat window, kind 2 the option window's box.
template <int Kind>
CBaseWindow* MakeChatEditBox() {
    return new C1V1ChatEditBox(Kind);
}

template <int Index>
CBaseWindow* MakeChatMacroEditBox() {
    return new CChatMacroEditBox(Index);
}

// Registers one name for each index through a fold over the comma operator, in rising order. A
// run-time loop would not do, since the index is also a template argument: index 2 pairs
// "CHATMACROEDITBOX2" with MakeChatMacroEditBox<2>.
template <int... Index>
void RegisterChatMacroEditBoxes(std::integer_sequence<int, Index...>) {
    (RegisterWindowClass(("CHATMACROEDITBOX" + std::to_string(Index)).c_str(), MakeChatMacroEditBox<Index>),
     ...);
}

}  // namespace

void InstallCommunityWindowClasses() {
    RegisterWindowClass(EMOTICON_WINDOW_NAME, Make<CEmoticonWindow>);
    RegisterWindowClass(CHAT_MACRO_WINDOW_NAME, Make<CChatMacroWindow>);
    RegisterWindowClass(CHAR_SIGN_WINDOW_NAME, Make<CCharSignWindow>);
    RegisterWindowClass(SIGN_EXTEND_WINDOW_NAME, Make<CStoreInterfaceWindowEXT>);
    RegisterChatMacroEditBoxes(std::make_integer_sequence<int, CHAT_MACROS>{});
    // Here only the name carries the number and the makers are the same for each round, so a plain
    // loop is enough. Round 0 registers "1V1ChatWin0", "1V1IDEDIT0" and "1V1TALKEDIT0".
    for (int i = 0; i < ONE_TO_ONE_WINDOWS; ++i) {
        const std::string n = std::to_string(i);
        RegisterWindowClass(("1V1ChatWin" + n).c_str(), Make<C1V1ChatWin>);
        RegisterWindowClass(("1V1IDEDIT" + n).c_str(), MakeChatEditBox<0>);
        RegisterWindowClass(("1V1TALKEDIT" + n).c_str(), MakeChatEditBox<1>);
    }
    RegisterWindowClass("1V1OptionWin", Make<C1V1OptionWin>);
    RegisterWindowClass("1V1OPTIONEDIT", MakeChatEditBox<2>);
    RegisterWindowClass(MESSENGER_NAME, Make<CQMMessengerWindow>);
    RegisterWindowClass("NAME_MEMO_WIN", Make<CNameMemoWin>);
    RegisterWindowClass(MESSENGER_EDIT_NAME, Make<CQMMEditWin>);
    RegisterWindowClass(MESSENGER_EDIT_BOX_NAME, Make<CQMMEditBox>);
    RegisterWindowClass(CLUB_BASE_WINDOW_NAME, Make<CClubBaseWindow>);
    RegisterWindowClass(CLUB_EDIT_NICK_WINDOW_NAME, Make<CClubEditNickWindow>);
    RegisterWindowClass(CLUB_AUTO_RANK_WINDOW_NAME, Make<CClubAutoRankWindow>);
    RegisterWindowClass(FIGHT_MANAGER_WINDOW_NAME, Make<CFightClubManager>);
    RegisterWindowClass(FIGHT_CONFIG_WINDOW_NAME, Make<CFightClubConfig>);
    RegisterWindowClass(FIGHT_WAIT_WINDOW_NAME, Make<CFightClubWaitWin>);
    RegisterWindowClass(FIGHT_CVC_WAIT_WINDOW_NAME, Make<CFightClubCVCWaitWin>);
    RegisterWindowClass(FIGHT_NOTICE_WINDOW_NAME, Make<CFightClubNoticeWin>);
    RegisterWindowClass(CLUB_JOIN_WINDOW_NAME, Make<CClubJoinWindow>);
    RegisterWindowClass(CLUB_MAKE_WINDOW_NAME, Make<CClubMakeWindow>);
    RegisterWindowClass(CLUB_MARK_WINDOW_NAME, Make<CClubMarkWindow>);
    RegisterWindowClass(CLUB_GRADE_INPUT_WINDOW_NAME, Make<CClubGradeInputWin>);
    RegisterWindowClass(FORTRESS_BOARD_WINDOW_NAME, Make<CFortressBoardWin>);
    RegisterWindowClass(CLUB_DEPOSIT_WINDOW_NAME, Make<CClubDepositWin>);
    RegisterWindowClass(TJS_ROOM_LIST_WINDOW_NAME, Make<CTJSRoomListWindow>);
    RegisterWindowClass(TJS_NEW_ROOM_WINDOW_NAME, Make<CTJSNewRoomWindow>);
    RegisterWindowClass(TJS_WAIT_ROOM_WINDOW_NAME, Make<CTJSWaitRoomWindow>);
    RegisterWindowClass(CTF_ROOM_LIST_WINDOW_NAME, Make<CCTFRoomListWindow>);
    RegisterWindowClass(CTF_NEW_ROOM_WINDOW_NAME, Make<CCTFNewRoomWindow>);
    RegisterWindowClass(CTF_WAIT_ROOM_WINDOW_NAME, Make<CCTFWaitRoomWindow>);
}

// Ownership passes to the caller, who sees the interface and not the class behind it.
std::unique_ptr<IOneToOneChat> MakeChatLogList() {
    return std::make_unique<CChatLogList>();
}
