// Item icons over a small item table, a fake game world and target windows
// that record what they are handed.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/item_table_mgr.h"
#include "tests/support/data_fixtures.h"
#include "tests/support/table_builder.h"
#include "tests/ui/test_windows.h"
#include "tests/ui/text_entry_fixture.h"
#include "ui/items/item_icon.h"
#include "ui/items/item_targets.h"
#include "ui/items/item_world.h"
#include "ui/ui_requests.h"

namespace itemtest {

// Rows of the fixture's item table.
enum Row : int32_t {
    kPotion = 0,   // plain use
    kSword = 1,    // worn (slot class 4), two effects, one of them none
    kScroll = 2,   // a skill item
    kBomb = 3,     // used on a target
    kGuarded = 4,  // 1004540
    kMap = 5,      // a world-map item
    kFragile = 6,  // asks before a ground drop; store and club deposit take it
    kCursed = 7,   // colour class 4: neither store nor club deposit take it
    kClock = 8,    // 1003906, the clock
};
// Indexed by Row, so the order here must follow the enum: kGuarded is 4 and kIds[4] is 1004540.
// ItemTable fills the id column from it and ItemTest::Icon passes the same entry to Init. A row
// added in one place needs its id here, its name in ItemTable and a larger row count there.
inline constexpr uint32_t kIds[] = {1002, 1001, 1003, 1004, 1004540, 1002901, 1005, 1006, 1003906};

inline qmtest::TableBuilder ItemTable() {
    qmtest::TableBuilder t(9, ITEM_COL_CONFIRM_DROP + 1);
    const char* names[] = {"Potion", "Sword",   "Scroll", "Bomb", "Guarded",
                           "Map",    "Fragile", "Cursed", "Clock"};
    // The ids need 32-bit columns: 1004540 and the skill id 3000005 do not fit in 16 bits.
    t.Text(ITEM_COL_NAME).U32(ITEM_COL_ITEM_ID).U32(ITEM_COL_SKILL_ID);
    for (int row = 0; row < 9; ++row)
        t.Set(ITEM_COL_NAME, row, names[row]).Set(ITEM_COL_ITEM_ID, row, kIds[row]);
    t.Set(ITEM_COL_SORT_1, kSword, 4);
    t.Set(ITEM_COL_SKILL_ID, kScroll, 3000005);
    t.Set(ITEM_COL_USE_FLAGS, kBomb, 0x10);
    // A nested table of two effects, with Set taking column, row, value. Row 0 reads 1, 500, 7, 1
    // and comes back as the last four numbers of "effect+ 1000001/0 1 500 7 1" when the sword is
    // worn. The second column is 16 bits wide because 500 does not fit in a byte. Row 1 holds
    // ITEM_NO_EFFECT, which wearing has to skip.
    qmtest::TableBuilder effects(2, 4);
    effects.U16(1).U16(2).Set(0, 0, 1).Set(1, 0, 500).Set(2, 0, 7).Set(3, 0, 1);
    effects.Set(1, 1, ITEM_NO_EFFECT);
    t.Nested(ITEM_COL_EFFECTS).Set(ITEM_COL_EFFECTS, kSword, effects.Layout());
    t.Set(ITEM_COL_CONFIRM_DROP, kFragile, 1);
    t.Text(ITEM_COL_STORE_OK, 8).Text(ITEM_COL_CLUB_DEPOSIT_OK, 8);
    t.Set(ITEM_COL_STORE_OK, kFragile, "true").Set(ITEM_COL_CLUB_DEPOSIT_OK, kFragile, "true");
    // The deposit cell says "true" although the item is to be refused, so that the colour class,
    // and not this text, is what a refusal has to come from.
    t.Set(ITEM_COL_CLUB_DEPOSIT_OK, kCursed, "true").Set(ITEM_COL_COLOR_CLASS, kCursed, 4);
    return t;
}

// Records every call as a line.
class FakeWorld : public IItemWorld {
public:
    // Ten pixels make a tile, so 405,50 becomes 40,5. The division truncates toward zero, which
    // puts -9 to 9 on tile 0. There is no point it rejects; a test that needs a forbidden tile
    // clears m_passable instead.
    bool ScreenToTile(int32_t x, int32_t y, int32_t* tx, int32_t* ty) override {
        *tx = x / 10;
        *ty = y / 10;
        return true;
    }
    bool CanDropOnTile(int32_t, int32_t) override { return m_passable; }
    void HandleMapMessage(CMsgPayload& record) override { Log("map " + std::to_string(record.m_id)); }
    CChar* GetPlayer() override { return m_hasPlayer ? Player() : nullptr; }
    // The position is ignored: somebody is under the mouse everywhere as soon as m_pickedType is
    // not 0.
    CChar* PickCharAt(int32_t, int32_t) override { return m_pickedType ? Other() : nullptr; }
    // Whatever is not the player's tag, null included, gets the picked character's id; GetCharType
    // splits them the same way.
    uint32_t GetCharId(CChar* c) override { return c == Player() ? 2000001 : m_pickedId; }
    int32_t GetCharType(CChar* c) override { return c == Player() ? 1 : m_pickedType; }
    // Only status 49 can be set, and it then holds for whichever character is asked about.
    bool HasStatus(CChar*, uint32_t status) override { return status == 49 && m_dead; }
    uint32_t GetLevel(CChar*) override { return m_level; }
    const char* GetClassName(CChar*) override { return m_className.c_str(); }
    uint32_t GetCursorMode() override { return m_cursorMode; }
    bool CanAct() override { return true; }
    bool IsInBlockingState() override { return false; }
    void DropOnGround(int32_t tx, int32_t ty, int32_t slot, uint32_t amount) override {
        Log("ground " + std::to_string(tx) + "," + std::to_string(ty) + " slot " + std::to_string(slot) +
            " x" + std::to_string(amount));
    }
    // Logs the request and leaves the item's state alone, so a test sees what was asked of the
    // world and not the result of wearing.
    void Equip(CItemObject* item, bool server) override {
        Log(std::string("equip ") + item->GetName() + S(server));
    }
    void Unequip(CItemObject* item, bool server) override {
        Log(std::string("unequip ") + item->GetName() + S(server));
    }
    void UseSkillItem(int32_t row, uint32_t, int32_t, int8_t) override {
        Log("skill " + std::to_string(row));
    }
    void UseTargetedItem(CItemObject* item) override { Log(std::string("targeted ") + item->GetName()); }
    // Only the slot is logged; the item id and the last argument are dropped and cannot be checked
    // through Calls.
    void UseItem(uint32_t, int32_t slot, int8_t) override { Log("use slot " + std::to_string(slot)); }
    void AddItemEffect(CChar*, uint32_t k1, uint32_t k2, uint8_t kind, uint16_t a, uint16_t b,
                       uint8_t f) override {
        // std::to_string promotes the uint8_t values to int, so they appear as digits and not as
        // characters.
        Log("effect+ " + std::to_string(k1) + "/" + std::to_string(k2) + " " + std::to_string(kind) + " " +
            std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(f));
    }
    void RemoveItemEffect(CChar*, uint32_t k1, uint32_t k2) override {
        Log("effect- " + std::to_string(k1) + "/" + std::to_string(k2));
    }
    bool HasSeparateParts(CChar*) override { return true; }
    uint32_t GetPartKind(CChar*) override { return 115; }
    // Answers for one item only, m_partItem (the sword's 1001 by default), and for the kind
    // GetPartKind returns. On false the caller's vector is left as it was.
    bool GetItemParts(uint32_t kind, uint32_t itemId, std::vector<uint32_t>* animations) override {
        if (kind != 115 || itemId != m_partItem) return false;
        *animations = {31, 32};
        return true;
    }
    void AttachPart(CChar*, uint32_t a) override { Log("part+ " + std::to_string(a)); }
    void DetachPart(CChar*, uint32_t a) override { Log("part- " + std::to_string(a)); }
    void HighlightPart(CChar*, uint32_t a, uint8_t v) override {
        Log("light " + std::to_string(a) + "=" + std::to_string(v));
    }
    bool RunAlbumOperation(CItemObject*) override { return false; }

    // The address of an int serves as the character's identity. There is no CChar behind it, so
    // the pointer may be compared and handed back to this world but must not be dereferenced.
    CChar* Player() { return reinterpret_cast<CChar*>(&m_playerTag); }
    CChar* Other() { return reinterpret_cast<CChar*>(&m_otherTag); }
    // Empties the log while returning it, so the next call reports only what came after this one.
    std::vector<std::string> Take() { return std::exchange(m_log, {}); }

    bool m_passable = true;
    bool m_hasPlayer = true;
    uint32_t m_level = 1;
    std::string m_className;
    uint32_t m_cursorMode = 0;
    bool m_dead = false;
    int32_t m_pickedType = 0;  // 0: nobody under the mouse
    uint32_t m_pickedId = 0;
    uint32_t m_partItem = 1001;
    std::vector<std::string> m_log;

private:
    static std::string S(bool server) { return server ? " (server)" : " (local)"; }
    void Log(std::string line) { m_log.push_back(std::move(line)); }
    // Two separate members, so that the two characters have different addresses.
    int m_playerTag = 0, m_otherTag = 0;
};

// A window under an identifier that takes items in every way and records it.
class TargetWindow : public uitest::TestWindow,
                     public IItemDepositTarget,
                     public IItemOfferTarget,
                     public IItemStoreTarget,
                     public IItemGameTarget,
                     public IItemIconTarget,
                     public IItemEquipTarget,
                     public IItemWorldMapTarget {
public:
    // The log is borrowed: it has to outlive each call made on the window.
    TargetWindow(const char* name, std::vector<std::string>* log, int32_t x = 0, int32_t y = 0,
                 uint32_t w = 800, uint32_t h = 600)
        : TestWindow(name, x, y, w, h), m_log(log) {
        m_pickable = 1;
    }
    void DepositItem(CItemIcon* icon, uint32_t n) override { Log("deposit", icon, n); }
    void WithdrawItem(int32_t slot, uint32_t n) override {
        Log("withdraw slot " + std::to_string(slot), nullptr, n);
    }
    void OfferItem(int32_t slot, uint32_t n) override {
        Log("offer slot " + std::to_string(slot), nullptr, n);
    }
    // The interface passes no amount here, so the line says x1; DropIcon does the same.
    void OfferSingle(CItemIcon* icon) override { Log("offer one", icon, 1); }
    bool IsSelling() override { return m_selling; }
    void AddItem(CItemIcon* icon, uint32_t n) override { Log("store", icon, n); }
    bool AcceptsItem(CItemIcon*, int32_t, int32_t) override { return m_accepts; }
    void OnItemDrop(int32_t, int32_t, CItemIcon* icon, uint32_t n) override { Log("game", icon, n); }
    void DropIcon(CItemIcon* icon, int32_t, int32_t) override { Log("icon", icon, 1); }
    CItemIcon* GetWornItem(uint8_t) override { return m_worn; }
    void SetMode(int32_t mode) override { Log("map mode " + std::to_string(mode), nullptr, 0); }
    int32_t GetMode() override { return 0; }
    void SetSourceItem(uint32_t id) override { Log("map item " + std::to_string(id), nullptr, 0); }

    bool m_selling = false;
    bool m_accepts = true;
    CItemIcon* m_worn = nullptr;

private:
    // Builds lines such as "DepositWindow: deposit Potion x3". Calls that carry a slot instead of
    // an icon pass null and put the slot in the text. An amount of 0 adds nothing, so it reads the
    // same as a call that has no amount.
    void Log(const std::string& what, CItemIcon* icon, uint32_t n) {
        std::string line = std::string(GetName()) + ": " + what;
        if (icon) line += std::string(" ") + icon->GetName();
        if (n) line += " x" + std::to_string(n);
        m_log->push_back(line);
    }
    std::vector<std::string>* m_log;
};

struct RecordingRequests : IUiRequests {
    // The answer is appended as a C string and must not be null.
    void SendMessageBoxReply(uint32_t id, const char* answer) override {
        log.push_back("reply " + std::to_string(id) + " " + answer);
    }
    void SendItemDrop(uint8_t slot, uint16_t count, uint32_t value) override {
        log.push_back("request 41 slot " + std::to_string(slot) + " x" + std::to_string(count) + " to " +
                      std::to_string(value));
    }
    std::vector<std::string> log;
};

// The driver with the text input manager, the item tables (whose templates
// are icons), the fake world and the request recorder installed.
class ItemTest : public TextEntryTest {
protected:
    // The table file is written before the manager is created, so that the manager finds these
    // rows. The members are already constructed when this body runs, so the icon factory is
    // installed before templates are made.
    ItemTest() {
        m_db.Write(CItemTableMgr::ITEM_TABLE_FILE, ItemTable());
        m_previousTables = g_pItemTableMgr;
        g_pItemTableMgr = new CItemTableMgr;
        m_driver.UseCursor();
    }
    // Members are destroyed after this body, so icons and tables go while the world, the factory
    // and the request recorder are still installed. The manager deleted is the current one, which
    // lets a test replace it midway.
    ~ItemTest() override {
        for (CItemIcon* icon : m_icons) delete icon;
        delete g_pItemTableMgr;
        g_pItemTableMgr = m_previousTables;
    }
    // The fixture owns the icon and deletes it at the end, so tests must not. The default slot 5
    // is the one seen in lines such as "withdraw slot 5 x3".
    CItemIcon* Icon(Row row, uint32_t location, uint32_t count = 1, int32_t slot = 5) {
        auto* icon = new CItemIcon;
        icon->Init(row, kIds[row]);
        icon->SetState(location);
        icon->SetCount(count);
        icon->SetSlotIndex(slot);
        m_icons.push_back(icon);
        return icon;
    }
    // The window reports to m_calls under its own name, which tells several targets apart.
    TargetWindow* Target(const char* name) { return m_driver.Add(new TargetWindow(name, &m_calls)); }
    // The key stays down until a call with false.
    void Ctrl(bool down) { m_driver.Keys().SetKeyDown(plat::VK_CONTROL, down); }
    // Everything that happened, in order: windows, the world, the requests.
    std::vector<std::string> Calls() {
        // The three logs are joined source by source, so the order holds within one source but not
        // between them: a world call made before a window call is still listed after it. Each log
        // is emptied, so consecutive calls do not overlap.
        std::vector<std::string> all = std::exchange(m_calls, {});
        for (std::string& line : m_world.Take()) all.push_back(line);
        for (std::string& line : std::exchange(m_requests.log, {})) all.push_back(line);
        return all;
    }

    qmtest::ScopedDatabase m_db;
    CItemIconFactory m_factory;
    // Each scoped installer takes a reference to the member declared just before it. Keep the
    // pairs in this order: construction follows it, and destruction in reverse uninstalls an
    // object before it dies.
    ScopedItemObjectFactory m_useFactory{m_factory};
    FakeWorld m_world;
    ScopedItemWorld m_useWorld{m_world};
    RecordingRequests m_requests;
    ScopedUiRequests m_useRequests{m_requests};
    std::vector<std::string> m_calls;
    std::vector<CItemIcon*> m_icons;
    CItemTableMgr* m_previousTables = nullptr;
};

}  // namespace itemtest
