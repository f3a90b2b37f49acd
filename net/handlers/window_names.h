// The identifiers of the windows the server-message handlers reach through
// server_windows.h. Each is written once, here, so that two handlers never
// name the same window in two ways.
#pragma once

// The way in.
inline constexpr char TITLE_WINDOW[] = "Z5_TITLE_WINDOW";
inline constexpr char CHAR_SELECT_WINDOW[] = "CharSelectWindow";

// Chat and pets.
inline constexpr char CHAT_WINDOW[] = "MSGWIN";
inline constexpr char REPLY_WINDOW[] = "ReplyWindow";
inline constexpr char EVENT_TALK_WINDOW[] = "EventTalkWindows";
inline constexpr char PET_WINDOW[] = "Pet_Interface";
inline constexpr char INCUBATOR_WINDOW[] = "Pet_Incubator_Window";

// Trade, the NPCs' services and storage.
inline constexpr char EXCHANGE_WINDOW[] = "ITEM_EXCHANGE_WINDOW";
inline constexpr char TRADE_WINDOW[] = "TRADE_WINDOW";
inline constexpr char NPC_MENU_WINDOW[] = "NPC_FUNCTION_SELECT_WIN";
inline constexpr char HEAL_WINDOW[] = "NPCHEALWIN";
inline constexpr char DEPOSIT_WINDOW[] = "DepositWindow";
inline constexpr char CLUB_DEPOSIT_WINDOW[] = "CLUB_DEPOSIT_WINDOW";

// Clubs, their fights and fortresses.
inline constexpr char CLUB_WINDOW[] = "Club_BaseWindow";
inline constexpr char CLUB_MAKE_WINDOW[] = "Club_MakeWindow";
inline constexpr char CLUB_JOIN_WINDOW[] = "Club_JoinWindow";
inline constexpr char FIGHT_WAIT_WINDOW[] = "FightClub_WaitWin";
inline constexpr char CVC_WAIT_WINDOW[] = "FightClubCVCWaitWin";
inline constexpr char FIGHT_MANAGER_WINDOW[] = "FightClub_Manager";
inline constexpr char FIGHT_CONFIG_WINDOW[] = "FightClub_Config";
inline constexpr char FORTRESS_WINDOW[] = "FORTRESS_BOARD_WIN";

// Play.
inline constexpr char MINIMAP_WINDOW[] = "MINIMAP_WINDOW";
inline constexpr char TEAM_WINDOW[] = "TEAM_WINDOW";
inline constexpr char COMBO_SETUP_WINDOW[] = "COMBO_SETUP_WINDOW";

// Pastimes.
inline constexpr char GAMBAMBO_WINDOW[] = "GAMBAMBO_WIN";
inline constexpr char FISHING_WINDOW[] = "Fishing_Window";
inline constexpr char COOKBOOK_WINDOW[] = "COOKING_COOKBOOK_WINDOW";
