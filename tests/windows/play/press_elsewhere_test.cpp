// The item windows while the button is held after a press on another
// window: they follow the pointer (nothing of theirs is under it), not the
// row the pointer last rested on there.
#include <gtest/gtest.h>

#include <string>

#include "tests/windows/play/items_fixture.h"
#include "ui/button.h"
#include "ui/scroll_bar.h"
#include "ui/ui_services.h"
#include "windows/play/item_equip_window.h"
#include "windows/play/item_inventory_window.h"
#include "windows/play/quick_slot_window.h"

namespace {

using namespace itemwin;

// Where the windows stand: apart, none over another.
constexpr int32_t kBagX = 100, kBagY = 100;
constexpr int32_t kEquipX = 460, kEquipY = 50;
constexpr int32_t kSlotsX = 460, kSlotsY = 400;

class PressElsewhereTest : public ItemsFixture {
protected:
    void SetUp() override {
        ItemsFixture::SetUp();
        m_bag = Hud<CItemInventoryWindow>(HUD_INVENTORY);
        m_equip = Hud<CItemEquipWindow>(HUD_EQUIP);
        ASSERT_TRUE(m_bag && m_equip);
        m_bag->Open();
        for (int mode = 0; mode < 4; ++mode) m_bag->GetSortButton(mode)->SetImage(40, 14, "");
        m_bag->SetPosition(kBagX, kBagY);
        m_equip->Open();
        m_equip->SetPosition(kEquipX, kEquipY);
        // Eight items in the bag, two rows more than it shows; a hat worn.
        const Row rows[] = {kSword, kShield, kPotion, kHerb, kGem, kRing, kRing2, kHat};
        for (int32_t n = 0; n < 8; ++n) ASSERT_TRUE(Put(rows[n], 8 - n));
        ASSERT_TRUE(Wear(kHat));
        m_equip->RefreshEquipment();
        m_bag->RefreshItems();
        m_driver.Frame();
        Sent();
    }
    // A bag row's middle and the equipment's first row's.
    static int32_t BagRowY(int32_t row) { return kBagY + 35 + 25 * row + 12; }
    static constexpr int32_t kBagRowX = kBagX + 50;
    static constexpr int32_t kEquipRowX = kEquipX + 100, kEquipRowY = kEquipY + 25 + 10;
    // The drag that is going on put down where nothing takes it, and the
    // button let go.
    void LetGo(int32_t x, int32_t y) {
        if (auto* held = dynamic_cast<CItemIcon*>(m_driver.Cursor().GetHeldObject())) held->CancelDrag();
        m_driver.Cursor().m_held.Assign(nullptr);
        m_driver.Release(0, x, y);
        m_driver.Frame();
    }

    CItemInventoryWindow* m_bag = nullptr;
    CItemEquipWindow* m_equip = nullptr;
};

// The pointer rests on a row of the bag, then goes on to the equipment,
// presses its worn item and carries it off: the bag's hovered row (which
// its hint and its auto-scroll read) follows the pointer, which is not over
// the bag, not the row it last rested on.
TEST_F(PressElsewhereTest, TheBagDoesNotFollowItsLastRowWhileTheEquipmentsPressIsHeld) {
    m_bag->GetScrollBar()->SetScrollPos(1);
    m_driver.MoveTo(kBagRowX, BagRowY(0));
    m_driver.Frame(2);
    ASSERT_EQ(m_bag->GetHovered(), 1) << "the row rested on";
    m_driver.Press(0, kEquipRowX, kEquipRowY);
    m_driver.Frame();
    m_driver.MoveTo(kEquipRowX + 20, kEquipRowY + 40);
    m_driver.Frame(3);
    ASSERT_TRUE(m_driver.Input().IsButtonHeld(0));
    EXPECT_EQ(m_bag->GetHovered(), -1);
    LetGo(kEquipRowX + 20, kEquipRowY + 40);
}

// A window's press lasts only while its button is down: the player taps the
// hat on the equipment, or the potion on the quick slots, twice in quick
// succession (the second release comes within the first one's moment and
// the window never sees it). Afterwards, with the button up, the pointer
// crosses the window and goes on to the bag: nothing is carried from the
// window's last press point, and the bag's own press carries its item.
TEST_F(PressElsewhereTest, TheEquipmentAndTheQuickSlotsDoNotFollowTheirLastPress) {
    auto* slots = dynamic_cast<CQuickSlotWindow*>(
        m_driver.Mgr().FindWindowByName(QUICK_SLOT_WINDOW_NAME, m_player->GetCharId()));
    ASSERT_TRUE(slots);
    slots->Show();
    slots->SetPosition(kSlotsX, kSlotsY);
    const uint8_t place = 0;
    const uint32_t potion = kIds[kPotion];
    slots->ApplyRecord(1, &place, &potion);
    m_driver.Frame();
    struct Case {
        const char* what;
        int32_t x, y;
    };
    const Case cases[] = {
        {"the equipment's hat", kEquipRowX, kEquipRowY},
        {"the quick slots' potion", kSlotsX + 24, kSlotsY + 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_driver.Press(0, c.x, c.y);
        m_driver.Frame();
        m_driver.Release(0, c.x, c.y);
        m_driver.Press(0, c.x, c.y);
        m_driver.Release(0, c.x, c.y);
        m_driver.Frame();
        ASSERT_FALSE(m_driver.Input().IsButtonDown(0));
        // The pointer crosses the window, the button up.
        m_driver.MoveTo(c.x + 8, c.y + 3);
        m_driver.Frame(2);
        EXPECT_EQ(dynamic_cast<CItemIcon*>(m_driver.Cursor().GetHeldObject()), nullptr)
            << "nothing pressed, nothing carried";
        // The bag's first row is pressed and carried off.
        m_driver.MoveTo(kBagRowX, BagRowY(0));
        m_driver.Frame(2);
        CItemIcon* first = m_bag->GetItemAt(0);
        ASSERT_TRUE(first);
        m_driver.Press(0, kBagRowX, BagRowY(0));
        m_driver.Frame();
        m_driver.MoveTo(kBagRowX + 4, BagRowY(0) + 4);
        m_driver.Frame();
        EXPECT_EQ(m_driver.Cursor().GetHeldObject(), first);
        LetGo(kBagRowX + 4, BagRowY(0) + 4);
    }
}

}  // namespace

namespace {

using namespace itemwin;

// The pointer rests on another window, which the cursor then holds; the bag
// is opened over it, the pointer goes on to the bag's first row and
// presses, and a fast hand's first move while held already leaves the bag
// across the other window: the bag's press carries its item all the same.
TEST_F(PressElsewhereTest, AFastDragLeavingTheBagAcrossAnotherWindowCarriesThePressedItem) {
    struct Case {
        const char* what;
        int slot;
    };
    const Case cases[] = {{"the equipment", HUD_EQUIP}, {"the skill window", HUD_SKILL}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* other = Hud<CBaseWindow>(c.slot);
        ASSERT_TRUE(other);
        m_bag->Hide();
        other->Show();
        other->SetActive(true, false);
        other->SetPosition(kEquipX, kEquipY);
        other->UpdateRect();
        const WindowRect r = other->GetRect();
        ASSERT_GT(r.right - r.left, 60);
        ASSERT_GT(r.bottom - r.top, 60);
        // The pointer rests on the other window, where the bag's first row
        // comes to lie; the cursor holds the window.
        const int32_t bagX = r.left + 10 - 50, bagY = r.top + 10 - 35 - 12;
        m_driver.MoveTo(bagX + 50, bagY + 35 + 12);
        m_driver.Frame(2);
        m_driver.MoveTo(bagX + 52, bagY + 35 + 13);
        m_driver.Frame(2);
        ASSERT_EQ(GetPinnedWindow(&m_driver.Cursor()), other);
        // The bag opens over it.
        m_bag->Open();
        m_bag->SetPosition(bagX, bagY);
        m_driver.Frame(2);
        m_driver.MoveTo(bagX + 50, bagY + 35 + 12);
        m_driver.Frame();
        CItemIcon* first = m_bag->GetItemAt(0);
        ASSERT_TRUE(first);
        m_driver.Press(0, bagX + 50, bagY + 35 + 12);
        m_driver.Frame();
        // The first move while held lands on the other window, outside the bag.
        m_bag->UpdateRect();
        const WindowRect bag = m_bag->GetRect();
        const int32_t outX = (r.left + r.right) / 2, outY = bag.bottom + 10;
        ASSERT_TRUE(r.Contains(outX, outY));
        m_driver.MoveTo(outX, outY);
        m_driver.Frame();
        EXPECT_EQ(m_driver.Cursor().GetHeldObject(), first);
        LetGo(outX, outY);
        other->Hide();
    }
}

}  // namespace
