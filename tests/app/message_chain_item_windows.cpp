// Server messages to the item windows: deposits, the personal store, the
// exchange, NPC services, pets, through the running program (see
// message_chain.h).
#include <cstring>
#include <memory>
#include <string>

#include "net/handlers/trade_messages.h"
#include "net/packet_writer.h"
#include "tests/app/message_chain.h"
#include "ui/button.h"
#include "ui/items/item_icon.h"
#include "ui/message_box.h"
#include "ui/window_mgr.h"
#include "windows/community/club_deposit_win.h"
#include "windows/community/fight_club_windows.h"
#include "windows/features/deposit_window.h"
#include "windows/features/feature_parts.h"
#include "windows/features/pet_incubator_window.h"
#include "windows/features/pet_window.h"
#include "windows/features/user_store_window.h"
#include "windows/play/item_exchange_window.h"
#include "windows/play/trade_window.h"

namespace chain {

namespace {

// The sample world's potion and the slot the storage keeps it in.
constexpr uint32_t kPotionId = 41006;
constexpr uint8_t kStoredSlot = 7;
// A second slot, left for slot 0 to empty.
constexpr uint8_t kOtherSlot = 9;
constexpr uint32_t kPipKind = 2105400, kEggId = 1005400;
// The store's keeper looks: the sample world's vendor, keeper and banker.
constexpr uint32_t kStoreLooks[] = {2205801, 2200001, 2205800};

// A left click on a control's middle through the program's input queue:
// pressed at one frame, let go at a later one (as a hand clicks). The case
// that presses lets go from its look for the effect, which is also taken
// once in the frame of the press: the first call after the press waits.
struct Click {
    void Press(CBaseWindow* control) {
        if (!control) return;
        control->UpdateRect();
        const WindowRect r = control->GetRect();
        m_at = plat::MakeLParam((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        plat::PostMessage(plat::WM_MOUSEMOVE, 0, m_at);
        plat::PostMessage(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, m_at);
        m_held = true;
        m_waited = false;
    }
    void Release() {
        if (!m_held) return;
        if (!m_waited) {
            m_waited = true;
            return;
        }
        plat::PostMessage(plat::WM_LBUTTONUP, 0, m_at);
        m_held = false;
    }

private:
    plat::LParam m_at = 0;
    bool m_held = false;
    bool m_waited = false;
};

// What the item window cases note on the way.
struct ItemWindowState {
    int32_t storedBefore = 0;
    size_t closes = 0, refusals = 0;
    bool answered = false;
    Click click;
};

CDepositWindow* Deposit() {
    return FindWindow<CDepositWindow>(DEPOSIT_WINDOW_ID);
}

// The storage's fee question while it shows, or null.
CMessageBox* FeeQuestion() {
    if (!g_pWindowMgr || !Deposit()) return nullptr;
    for (CBaseWindow* window : g_pWindowMgr->TopLevelWindows())
        if (auto* box = dynamic_cast<CMessageBox*>(window);
            box && box->IsDrawOn() && box->GetKindId() == DEPOSIT_FEE_BOX)
            return box;
    return nullptr;
}

// The storage's entry of the slot, or null.
const DepositEntry* StoredEntry(uint8_t slot) {
    CDepositWindow* deposit = Deposit();
    for (int32_t n = 0; deposit && n < deposit->CountEntries(); ++n)
        if (deposit->Entry(n).item->GetSlotIndex() == slot) return &deposit->Entry(n);
    return nullptr;
}

CClubDepositWin* ClubDeposit() {
    return FindWindow<CClubDepositWin>("CLUB_DEPOSIT_WINDOW");
}
CPetWindow* Pets() {
    return FindWindow<CPetWindow>("Pet_Interface");
}
CPetIncubatorWindow* Incubator() {
    return FindWindow<CPetIncubatorWindow>(INCUBATOR_WINDOW_NAME);
}
CUserStoreWindow* Store() {
    return FindWindow<CUserStoreWindow>("MyStoreWindow");
}
CItemExchangeWindow* Exchange() {
    return FindWindow<CItemExchangeWindow>("ITEM_EXCHANGE_WINDOW");
}
CTradeWindow* Trade() {
    return FindWindow<CTradeWindow>("TRADE_WINDOW");
}
CFightClubWaitWin* FightWait() {
    return FindWindow<CFightClubWaitWin>("FightClub_WaitWin");
}

// 27, form 0: a potion stored in the slot (the count form, no date) with
// its two values.
std::vector<uint8_t> StoredPotion(uint8_t slot, uint16_t count) {
    CMessageWriter m(27);
    m.PutByte(0).PutByte(slot).PutDword(kPotionId).PutByte(0).PutText("Red Potion");
    m.PutDword(0).PutByte(0).PutWord(count);
    m.PutDword(11).PutDword(22);
    return m.Take();
}

// 27, form 1: a potion in the club storage's slot, with its depositor.
std::vector<uint8_t> ClubPotion(uint8_t slot, uint16_t count) {
    CMessageWriter m(27);
    m.PutByte(1).PutByte(slot).PutDword(kPotionId).PutByte(0).PutText("Red Potion");
    m.PutDword(0).PutByte(0).PutWord(count);
    m.PutByte(1).PutText("Birch").PutByte(1).PutWord(0).PutDword(5).PutDword(6);
    return m.Take();
}

// The club storage's entry of the slot, or null.
const ClubDepositEntry* ClubEntry(uint8_t slot) {
    if (!ClubDeposit()) return nullptr;
    for (const auto& e : ClubDeposit()->Entries())
        if (e->icon->GetSlotIndex() == slot) return e.get();
    return nullptr;
}

// 34, group 1 sub-code 0: the pet (its kind as text, its name, stage,
// experience, next, intimacy, value, maximum, a 24-bit look, three lists).
std::vector<uint8_t> PetInfo(const std::string& kind, const std::string& name) {
    CMessageWriter m(34);
    m.PutByte(1).PutByte(0).PutText(kind);
    if (kind.empty()) return m.Take();
    m.PutText(name).PutDword(2).PutDword(40).PutDword(100);
    m.PutWord(6500).PutWord(4).PutWord(9);
    m.PutByte(0).PutByte(0).PutByte(0);
    m.PutByte(0).PutByte(0).PutByte(0);
    return m.Take();
}

}  // namespace

std::vector<ChainCase> ItemWindowChainCases(ChainState& s) {
    auto st = std::make_shared<ItemWindowState>();
    return {
        // The private storage. Talking to a banker: the fee question, which
        // the player refuses with its Cancel (the server hears the refusal).
        {106, "the storage's fee question, refused by its Cancel (sub-code 6, kind 0)",
         [] { return CMessageWriter(106).PutByte(6).PutByte(0).PutDword(100).Take(); },
         [&s, st] {
             st->click.Release();
             if (CMessageBox* box = FeeQuestion(); box && Deposit()->GetFee() == 100 && !st->answered) {
                 // The chain sends the question without the talk that asks it:
                 // the storage is the Banker's (of the sample
                 // world, walker 500011), as the talk would have made it.
                 Deposit()->SetNpc(500011);
                 st->click.Press(box->GetCancelButton());
                 st->answered = true;
             }
             return st->answered && !FeeQuestion() && !Deposit()->IsAskingFee() &&
                    s.Logged("refuses the fee") > st->refusals;
         },
         [&s, st] { st->refusals = s.Logged("refuses the fee"); }},
        // A stored item makes the window, which the server then shows; a slot
        // emptied takes the entry off its list.
        {27, "a stored item in the storage's list (record 52, made hidden)",
         [] { return StoredPotion(kStoredSlot, 3); },
         [] {
             const DepositEntry* e = StoredEntry(kStoredSlot);
             return e && e->item->GetItemId() == kPotionId && e->item->GetCount() == 3 &&
                    std::strcmp(e->item->GetName(), "Red Potion") == 0 && e->valueA == 11 && e->valueB == 22;
         }},
        {106, "the storage shows with its stored item (sub-code 6, kind 1)",
         [] { return CMessageWriter(106).PutByte(6).PutByte(1).Take(); },
         [] { return Deposit() && Deposit()->IsDrawOn() && StoredEntry(kStoredSlot); }},
        // A second stored item, which the emptied slot leaves and slot 0 takes.
        {27, "a second stored item joins the storage's list", [] { return StoredPotion(kOtherSlot, 1); },
         [] {
             return StoredEntry(kOtherSlot) && StoredEntry(kStoredSlot) && Deposit()->CountEntries() == 2;
         }},
        {28, "the stored slot emptied leaves the list (record 53)",
         [] { return CMessageWriter(28).PutByte(0).PutByte(kStoredSlot).Take(); },
         [st] {
             return Deposit() && !StoredEntry(kStoredSlot) && StoredEntry(kOtherSlot) &&
                    Deposit()->CountEntries() < st->storedBefore;
         },
         [st] { st->storedBefore = Deposit() ? Deposit()->CountEntries() : 0; }},
        // Slot 0 empties the storage whole (the second item goes); its close button, clicked
        // meanwhile, hides it and tells the server (function 129).
        {28, "slot 0 empties the storage; its close button hides it",
         [] { return CMessageWriter(28).PutByte(0).PutByte(0).Take(); },
         [&s, st] {
             st->click.Release();
             return Deposit() && Deposit()->CountEntries() == 0 && !Deposit()->IsDrawOn() &&
                    s.Logged("<- 5/129") > st->closes;
         },
         [&s, st] {
             st->closes = s.Logged("<- 5/129");
             if (Deposit()) st->click.Press(Deposit()->GetControl("DEPOSIT_CLOSE_BUTTON"));
         }},
        // The club storage: opened by the server (the own club's, sub-code
        // 11), an item stored with its depositor, the club's money, the
        // item's slot emptied; its close button hides it.
        {106, "the club storage opens for the own club (sub-code 11, operation 0)",
         [] { return CMessageWriter(106).PutByte(11).PutByte(0).Take(); },
         [] {
             return ClubDeposit() && ClubDeposit()->IsDrawOn() && ClubDeposit()->GetStorageKind() == 1 &&
                    ClubDeposit()->Entries().empty();
         }},
        {27, "a club item in the club storage with its depositor (form 1)",
         [] { return ClubPotion(kStoredSlot, 4); },
         [] {
             if (!ClubDeposit()) return false;
             const auto& entries = ClubDeposit()->Entries();
             return entries.size() == 1 && entries[0]->icon->GetItemId() == kPotionId &&
                    entries[0]->icon->GetCount() == 4 && entries[0]->depositor == "Birch" &&
                    entries[0]->gradeLimit == CLUB_DEPOSIT_EVERY_MEMBER && entries[0]->valueA == 5;
         }},
        {106, "the club's money in the club storage (sub-code 11, operation 3)",
         [] { return CMessageWriter(106).PutByte(11).PutByte(3).PutDword(25000).Take(); },
         [] { return ClubDeposit() && ClubDeposit()->GetClubMoney() == 25000; }},
        {27, "a second club item, which slot 0 clears below (form 1)",
         [] { return ClubPotion(kOtherSlot, 1); },
         [] { return ClubEntry(kOtherSlot) && ClubDeposit()->Entries().size() == 2; }},
        {28, "the club item's slot emptied leaves the club storage (form 1)",
         [] { return CMessageWriter(28).PutByte(1).PutByte(kStoredSlot).Take(); },
         [] {
             return ClubDeposit() && !ClubEntry(kStoredSlot) && ClubEntry(kOtherSlot) &&
                    ClubDeposit()->Entries().size() == 1 && ClubDeposit()->IsDrawOn();
         }},
        {28, "slot 0 clears the club storage; its close button hides it (form 1)",
         [] { return CMessageWriter(28).PutByte(1).PutByte(0).Take(); },
         [st] {
             st->click.Release();
             return ClubDeposit() && ClubDeposit()->Entries().empty() && !ClubDeposit()->IsDrawOn();
         },
         [st] {
             if (ClubDeposit())
                 st->click.Press(FindChildControl(*ClubDeposit(), "CLUB_DEPOSIT_CLOSE_BUTTON"));
         }},
        // The NPC services: the shop's goods, the fight club's wait.
        {106, "the shop's goods fill the trade window's first list (sub-code 1)",
         [] {
             CMessageWriter m(106);
             m.PutByte(1).PutByte(0).PutByte(1).PutWord(1);
             m.PutWord(1).PutDword(kPotionId).PutByte(0).PutText("Red Potion").PutDword(0);
             m.PutByte(1).PutByte(0).PutDword(50).PutWord(2).PutWord(1);
             for (int n = 0; n < 12; ++n) m.PutByte(0);
             m.PutByte(0);  // no numbers
             return m.Take();
         },
         [] {
             CItemIcon* good = Trade() ? Trade()->GetEntry(TRADE_OFFERS, 0) : nullptr;
             return good && good->GetItemId() == kPotionId && Trade()->GetCount(TRADE_OFFERS) == 1 &&
                    Trade()->IsDealEnabled();
         }},
        {106, "an empty list empties the shop again (sub-code 1)",
         [] { return CMessageWriter(106).PutByte(1).PutByte(0).PutByte(0).PutWord(0).Take(); },
         [] { return Trade() && Trade()->GetCount(TRADE_OFFERS) == 0 && !Trade()->IsDealEnabled(); }},
        {106, "the fight club's wait window shows its numbers (sub-code 9, operation 4)",
         [] {
             return CMessageWriter(106)
                 .PutByte(9)
                 .PutByte(4)
                 .PutDword(kKeeperId)
                 .PutByte(0)
                 .PutDword(3)
                 .PutDword(8)
                 .Take();
         },
         [] {
             return FightWait() && FightWait()->IsDrawOn() && FightWait()->GetP() == 3 &&
                    FightWait()->GetQ() == 8;
         }},
        {106, "the fight club's windows close (sub-code 9, operation 3)",
         [] { return CMessageWriter(106).PutByte(9).PutByte(3).Take(); },
         [] { return FightWait() && !FightWait()->IsDrawOn(); }},
        // The pet: its record shows it by name; an empty record takes it away.
        {34, "the pet window holds Pip (group 1, sub-code 0)",
         [] { return PetInfo(std::to_string(kPipKind), "Pip"); },
         [] {
             return Pets() && Pets()->HasPet() && Pets()->IsDrawOn() && Pets()->Pet().name == "Pip" &&
                    Pets()->Pet().stage == 2;
         }},
        {34, "the pet's values (group 1, sub-code 1)",
         [] {
             CMessageWriter m(34);
             m.PutByte(1).PutByte(1).PutDword(3).PutDword(70).PutDword(200).PutWord(7000).PutWord(5).PutWord(
                 9);
             return m.Take();
         },
         [] { return Pets() && Pets()->Pet().stage == 3 && Pets()->Pet().intimacy == 7000; }},
        // An evolution: its picture shows until the pet's next full record.
        {34, "the pet evolves: its evolution picture (group 1, sub-code 3)",
         [] { return CMessageWriter(34).PutByte(1).PutByte(3).PutText(std::to_string(kPipKind)).Take(); },
         [] { return Pets() && Pets()->GetEvolution() && Pets()->Pet().kind == 0; }},
        {34, "the pet's full record ends the evolution (group 1, sub-code 0)",
         [] { return PetInfo(std::to_string(kPipKind), "Pip"); },
         [] {
             return Pets() && !Pets()->GetEvolution() && Pets()->HasPet() && Pets()->Pet().kind == kPipKind;
         }},
        {34, "no pet: the pet window lets Pip go", [] { return PetInfo("", ""); },
         [] { return Pets() && !Pets()->HasPet() && !Pets()->IsDrawOn(); }},
        // The incubator: an egg with its time and gauges, then none.
        {34, "the incubator holds the speckled egg (group 0, sub-code 0)",
         [] {
             CMessageWriter m(34);
             m.PutByte(0).PutByte(0).PutText(std::to_string(kEggId)).PutDword(65);
             m.PutWord(0).PutWord(5000).PutWord(0).PutByte(0).PutByte(0);
             return m.Take();
         },
         [] { return Incubator() && Incubator()->GetEgg() == kEggId && Incubator()->GetGauge(1) == 5000; }},
        {34, "the incubator's egg is cleared (group 0, sub-code 1)",
         [] { return CMessageWriter(34).PutByte(0).PutByte(1).Take(); },
         [] { return Incubator() && Incubator()->GetEgg() == 0; }},
        // The personal store: set up by the server, closed by it.
        {42, "the personal store opens with its heading and looks (form 0)",
         [] {
             CMessageWriter m(42);
             m.PutByte(0)
                 .PutText("Chain stall")
                 .PutWord(300)
                 .PutByte(0)
                 .PutByte(uint8_t(std::size(kStoreLooks)));
             for (uint32_t look : kStoreLooks) m.PutDword(look);
             return m.Take();
         },
         [] {
             return Store() && Store()->IsDrawOn() && Store()->GetHeading() == "Chain stall" &&
                    Store()->GetTaxRate() == 300 && Store()->GetLookCount() == std::size(kStoreLooks);
         }},
        {42, "the server closes the store (form 6)", [] { return CMessageWriter(42).PutByte(6).Take(); },
         [] { return Store() && !Store()->IsDrawOn() && Store()->GetHeading().empty(); }},
        // The item exchange the keeper asked for (the server begins it: the
        // asker, then the one asked): the keeper offers a potion and money
        // and confirms, and the exchange is called off.
        {66, "the exchange window opens with the keeper (sub-code 0)",
         [] { return CMessageWriter(66).PutByte(0).PutDword(kKeeperId).PutDword(PlayerId()).Take(); },
         [] {
             return Exchange() && Exchange()->IsOpen() && Exchange()->IsDrawOn() &&
                    Exchange()->GetPartnerId() == kKeeperId;
         }},
        {66, "the keeper's offer in the lower list (sub-code 2, without options)",
         [] {
             CMessageWriter m(66);
             m.PutByte(2)
                 .PutByte(1)
                 .PutByte(0)
                 .PutDword(kPotionId)
                 .PutByte(0)
                 .PutText("Red Potion")
                 .PutDword(0);
             m.PutByte(0).PutWord(2);
             return m.Take();
         },
         [] {
             CItemIcon* offer = Exchange() ? Exchange()->GetItem(1, 0) : nullptr;
             return offer && offer->GetItemId() == kPotionId && Exchange()->GetItemCount(1, 0) == 2;
         }},
        {66, "the keeper's money (sub-code 3)",
         [] { return CMessageWriter(66).PutByte(3).PutByte(1).PutDword(777).Take(); },
         [] { return Exchange() && Exchange()->GetMoney(1) == 777; }},
        {66, "the keeper confirms (sub-code 5)",
         [] { return CMessageWriter(66).PutByte(5).PutByte(1).Take(); },
         [] { return Exchange() && Exchange()->IsConfirmed(1); }},
        {66, "the exchange is called off: the window closes (sub-code 4)",
         [] { return CMessageWriter(66).PutByte(4).PutByte(0).PutText("").Take(); },
         [] { return Exchange() && !Exchange()->IsOpen() && !Exchange()->IsDrawOn(); }},
    };
}

}  // namespace chain
