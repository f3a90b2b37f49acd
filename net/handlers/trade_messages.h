// The item exchange between players (66) and the NPC services (106).
//
// 66: every sub-message is a record for "ITEM_EXCHANGE_WINDOW" (89-93) or,
// for 128, a notice box; nothing at all without the window.
// 106: the NPC function menu and the trade window's flags (0), the trade
// window's item lists (1-3, 4/0) and result notices, "NPCHEALWIN" (5),
// "DepositWindow" (6), "CLUB_DEPOSIT_WINDOW" (7, 11), the fight club windows
// (9). A list is read whole even when its window is missing.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "net/handlers/item_records.h"

class CGameSession;
class CPacketReader;

enum : uint8_t {
    SERVER_EXCHANGE = 66,
    SERVER_NPC_SERVICE = 106,
};

// [u8][u8][u32][u8][text][u32 expiry][u8 flag], then flag != 0: 13 option
// bytes (the eleventh read past) and a number list, flag 0: [u16].
void ParseExchangeItem(CPacketReader& body, CExchangeItemMsg& item);

void HandleExchangeMessage(CGameSession& session, uint8_t code, CPacketReader& body);
void HandleNpcServiceMessage(CGameSession& session, uint8_t code, CPacketReader& body);

// ---- As a server writes them, code first ----

// 106/0: the NPC's chat name (empty for none), its function word and a value.
std::vector<uint8_t> WriteNpcMenu(const std::string& name, uint32_t flags, uint32_t value);
// A goods entry of the buy list (1) or an item of the sell list (2).
struct CTradeGoods {
    uint16_t key = 0;
    uint32_t itemId = 0;
    std::string name;
    uint8_t slot = 0;     // the sell list's bag slot
    uint8_t allowed = 1;  // buyable, sellable
    uint32_t price = 0;
    uint16_t stock = 0;  // the buy list's
    uint16_t count = 1;  // the sell and mix lists'
    uint16_t weight = 0;
    uint8_t repairKind = 0;  // the repair list's
};
// 106/1, 106/2 and 106/3 (kind 0): the deal flag and the entries, without
// dates or numbers; the repair list's flag byte is `allowed` (repairable).
std::vector<uint8_t> WriteTradeList(uint8_t list, bool dealFlag, const std::vector<CTradeGoods>& goods);
// 106/3 kind 1: nothing to repair.
std::vector<uint8_t> WriteNothingToRepair();
// 106/4/0: the mix materials (the key is the mix code, the slot the bag's).
std::vector<uint8_t> WriteMixList(const std::vector<CTradeGoods>& materials);
// 106/4 results: the advice (1, a value), a mix made (2, the item made), a
// mix failed (3), refusals (128-130) and the fee question (131, the fee).
std::vector<uint8_t> WriteMixAdvice(uint8_t value);
std::vector<uint8_t> WriteMixMade(uint32_t itemId);
std::vector<uint8_t> WriteMixRefused(uint8_t sub);
std::vector<uint8_t> WriteMixFee(uint32_t fee);
// 106/128: a deal's answers: the keeper's counter-offer (0, the price), the
// deal done (1) or refused (2), each with whether the deal button stays,
// and the deal off (3).
std::vector<uint8_t> WriteDealOffer(uint32_t price);
std::vector<uint8_t> WriteDealDone(uint8_t result);
std::vector<uint8_t> WriteDealRefused(uint8_t result);
std::vector<uint8_t> WriteDealOff();
// 106/5: the healer's five options (0: available and price each) and a
// heal's result (1: the kind, success and a text for a box).
std::vector<uint8_t> WriteHealOptions(const bool available[5], const uint32_t price[5]);
std::vector<uint8_t> WriteHealResult(uint8_t kind, bool success, const std::string& text);

// The exchange's sides: 0 the player the message goes to, 1 the partner.
// 66/0: the exchange begins between the two characters (the partner second).
std::vector<uint8_t> WriteExchangeBegin(uint32_t firstId, uint32_t secondId);
// 66/2: an offered item (no options: its count follows) at the side's index.
std::vector<uint8_t> WriteExchangeItem(uint8_t side, uint8_t index, uint32_t itemId, const std::string& name,
                                       uint16_t count);
// 66/3: the side's money.
std::vector<uint8_t> WriteExchangeMoney(uint8_t side, uint32_t amount);
// 66/5: the side confirmed.
std::vector<uint8_t> WriteExchangeConfirmed(uint8_t side);
// 66/4 (side 0) or 66/6 (side 1): the side is done, result 0 the exchange is off.
std::vector<uint8_t> WriteExchangeFinished(uint8_t side, uint8_t result, const std::string& text);

// 106/6: the private storage's fee question (0, the fee) and its opening (1).
std::vector<uint8_t> WriteDepositFee(uint32_t fee);
std::vector<uint8_t> WriteDepositShow();

// 106/7 with the kind byte 1: the club storage opens (action 0, its items
// cleared), a notice in a box (2) or the club's stored money (3).
std::vector<uint8_t> WriteClubStorageOpen();
std::vector<uint8_t> WriteClubStorageNotice(const std::string& text);
std::vector<uint8_t> WriteClubStorageMoney(uint32_t money);
// 106/9: the fight club's figures (1: amounts A and B, the team limit and
// the two sections of four figures), the wait (4: the arena NPC, the mode,
// 0 single or 1 club, and the two numbers P and Q) and the end of it (3:
// every fight club window hides).
struct CFightClubFigures {
    uint32_t a = 0, b = 0;
    uint16_t limit = 0;
    uint32_t sections[8] = {};
};
std::vector<uint8_t> WriteFightClubFigures(const CFightClubFigures& figures);
std::vector<uint8_t> WriteFightClubWait(uint32_t npcId, uint8_t mode, uint32_t p, uint32_t q);
std::vector<uint8_t> WriteFightClubClose();
