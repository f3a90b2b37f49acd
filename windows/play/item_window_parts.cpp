/*
 * Carries a dockable window through its free, docked and detached states and serves the item rows
 * drawn in it. The window's state value is what ties the parts together: Click, FreeOnHover and
 * DragItemOrWindow change it, and ShowForMode turns a state into the one title button shown and
 * the keep-on-screen flag. The mouse helpers first ask what the cursor holds, so that a drag of
 * something else does not move or free the window. The row helpers draw names and colours, and
 * explain at the cursor why an item cannot be worn or used.
 */
#include "windows/play/item_window_parts.h"

#include <string>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "core/util.h"
#include "data/text_format.h"
#include "data/text_tables.h"
#include "graphics/direct_draw.h"
#include "graphics/text_renderer.h"
#include "ui/button.h"
#include "ui/items/item_icon.h"
#include "ui/items/item_info.h"
#include "ui/message_box.h"
#include "ui/tooltip_window.h"
#include "ui/ui_services.h"
#include "ui/window_mgr.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"

namespace {

constexpr int kItemWindowPartsTipTable = 14;

}  // namespace

uint32_t CreatePanelWindow(CBaseWindow* window, const char* name, const char* picture) {
    window->m_draggable = 1;
    window->m_pickable = 1;
    window->m_keepOnScreen = 0;
    window->m_doubleClickAsClick = 0;
    const uint32_t image = FindAniByName(picture);
    window->CreateNamedWithAni(WINDOW_DRAG_TYPE, name, image, image == 0);
    if (CAniObject* ani = window->GetAniObject()) {
        ani->SetMotion(0);
        ani->SetDirection(2);
    }
    window->SetName(name);
    window->SetKindId(0);
    return image;
}

bool OwnPressLasts(const CBaseWindow* window, uint32_t dragFrom) {
    // Button 0 is a real button, so a held press is any value from 0 up and only a negative one
    // means none.
    if (window->GetHeldPressButton() >= 0) return true;
    ICursorObject* cursor = WindowCursor();
    auto* carried = dynamic_cast<CItemIcon*>(cursor ? cursor->GetHeldObject() : nullptr);
    return carried && carried->GetDragState() == 1 && carried->GetDragMode() == dragFrom;
}

bool DragItemOrWindow(CBaseWindow* window, CItemIcon* hovered, uint32_t dragFrom, CBaseWindow* scrollBar,
                      int32_t x, int32_t y) {
    if (hovered && window->GetHeldPressButton() == 0) {
        // The press is handed over before the item's drag begins; from then on OwnPressLasts knows
        // it by the carried item's drag mode, which must equal the same dragFrom.
        window->HandPressToDrag(x, y);
        hovered->BeginDrag(dragFrom);
        return true;
    }
    ICursorObject* cursor = WindowCursor();
    // A scroll bar being dragged gets the move before anything else is touched: the window keeps
    // its state, so scrolling a docked window does not free it. The base returns false for a move
    // it took, hence the negation. Naming CBaseWindow makes the call non-virtual, so a window's
    // own OnMouseMove can use this helper without calling itself again.
    if (CDragObject* held = cursor ? cursor->GetHeldObject() : nullptr; held && held == scrollBar)
        return !window->CBaseWindow::OnMouseMove(0, x, y, nullptr);
    window->DropOtherWindowsHold();
    // Read again after the call above, so the test sees what the cursor holds now. Anything but
    // the window itself leaves the move to others.
    CDragObject* held = cursor ? cursor->GetHeldObject() : nullptr;
    if (held && held != window) return false;
    if (window->GetHeldPressButton() == 0) window->SetStateValue(WINDOW_STATE_FREE);
    return !window->CBaseWindow::OnMouseMove(0, x, y, nullptr);
}

CButton* MakeTipButton(CBaseWindow* window, const char* name, uint32_t animation, uint8_t motion,
                       int tipRow) {
    CButton* button = MakeChildButton(name, window, animation, motion);
    if (button)
        button->SetToolTip(true, GetTableText(kItemWindowPartsTipTable, tipRow), WINDOW_TOOLTIP_PARAM);
    return button;
}

void CTitleButtons::Make(CBaseWindow* window, const char* prefix) {
    const uint32_t icons = FindAniByName("CommonIcons");
    const std::string p = prefix;
    detach =
        MakeTipButton(window, (p + "DETACH_BUTTON").c_str(), icons, TITLE_DETACH_MOTION, TITLE_TIP_DETACH);
    detached = MakeTipButton(window, (p + "DETACHED_BUTTON").c_str(), icons, TITLE_DETACHED_MOTION,
                             TITLE_TIP_DETACHED);
    close = MakeTipButton(window, (p + "CLOSE_BUTTON").c_str(), icons, TITLE_CLOSE_MOTION, TITLE_TIP_CLOSE);
    ShowControl(detached, false);
    ShowControl(close, false);
}

void CTitleButtons::Place(int32_t x, int32_t y) {
    // All three share one spot, which works because ShowForMode shows one of them at a time.
    for (CButton* button : {detach, detached, close})
        if (button) button->SetPosition(x, y);
}

void CTitleButtons::ShowForMode(CBaseWindow* window, int32_t mode) {
    // Without this return a mode such as 3 would match none of the tests below: all three buttons
    // would vanish and the keep-on-screen flag would be set.
    if (mode != WINDOW_STATE_FREE && mode != WINDOW_STATE_DOCKED && mode != WINDOW_STATE_DETACHED) return;
    ShowControl(detach, mode == WINDOW_STATE_DOCKED);
    ShowControl(detached, mode == WINDOW_STATE_DETACHED);
    ShowControl(close, mode == WINDOW_STATE_FREE);
    window->m_keepOnScreen = mode != WINDOW_STATE_DOCKED;
}

bool CTitleButtons::Owns(CBaseWindow* control) const {
    // The null test matters because a button that was not made is null too, and a null control
    // would otherwise equal it.
    return control && (control == detach || control == detached || control == close);
}

// A click on an owned button counts as taken even when the window's mode does not fit that button;
// then nothing changes. Close works in any mode.
bool CTitleButtons::Click(CBaseWindow* window, CBaseWindow* control, int32_t x, int32_t y) {
    if (!Owns(control) || !IsClickOn(control, x, y)) return false;
    const int32_t mode = window->GetStateValue();
    if (control == detach && mode == WINDOW_STATE_DOCKED) {
        window->SetStateValue(WINDOW_STATE_DETACHED);
    } else if (control == detached && mode == WINDOW_STATE_DETACHED) {
        window->SetStateValue(WINDOW_STATE_DOCKED);
    } else if (control == close) {
        window->Hide();
        window->SetActive(false, false);
    }
    return true;
}

bool CTitleButtons::FreeOnHover(CBaseWindow* window, int32_t x, int32_t y) const {
    if (!window->IsActive() || window->GetStateValue() == WINDOW_STATE_FREE || !IsClickOn(window, x, y))
        return false;
    ICursorObject* cursor = WindowCursor();
    CDragObject* held = cursor ? cursor->GetHeldObject() : nullptr;
    if (held && held != window) return false;
    // Freeing the window here would bring up the close button in the very spot where the pointer
    // is about to press detach or detached, so the click would land on close. Hidden buttons do
    // not count.
    for (CButton* button : {detach, detached})
        if (button && button->IsDrawOn() && IsClickOn(button, x, y)) return false;
    window->SetStateValue(WINDOW_STATE_FREE);
    return true;
}

void DrawImageAt(CAniObject* image, int32_t x, int32_t y) {
    if (!image) return;
    image->SetScreenPosition(x, y, 0);
    image->Draw();
}

void DrawItemText(int32_t x, int32_t y, const std::string& text, uint32_t colour) {
    if (text.empty() || !g_pTextRenderer || !g_pDirectDraw) return;
    g_pTextRenderer->DrawString(g_pDirectDraw->GetRenderSurface(), x, y, text.c_str(), 0, colour, 1, true);
}

uint32_t BagValueColour(uint32_t current, uint32_t maximum) {
    // 0.1f widened to double is slightly more than a tenth: for 10 of 100 the product is about
    // 10.00000015, which passes 10 and gives red.
    const bool red = current <= 1 || double(maximum) * double(0.1f) > double(current);
    return red ? ITEM_TEXT_RED : ITEM_TEXT_WHITE;
}

uint32_t WornValueColour(uint32_t current, uint32_t maximum) {
    // The double 0.1 gives exactly 10 for a maximum of 100, so 10 of 100 stays white here while
    // BagValueColour makes it red. Sharing one formula would change one of the two.
    const bool red = current <= 1 || double(maximum) * 0.1 > double(current);
    return red ? ITEM_TEXT_RED : ITEM_TEXT_WHITE;
}

void DrawItemName(CItemIcon& icon, int32_t centreX, int32_t y, int limit, bool hovered, CToolTipWindow* tip,
                  int32_t tipY) {
    const char* name = icon.GetName();
    if (!name) return;
    const uint32_t colour = ItemNameColour(icon);
    const std::string whole = name;
    // Only a hovered name over the limit goes to the tooltip, and the row's own text is then not
    // drawn. Without a tooltip window the name falls through to the cut form.
    if (hovered && tip && int(whole.size()) > limit) {
        tip->SetText(whole.c_str(), colour);
        tip->SetPosition(centreX, tipY);
        tip->Draw();
        return;
    }
    char cut[256];
    TruncateWithEllipsis(name, limit, cut);
    const std::string shown = cut;
    // Centring uses the cut text, not the whole name: 10 characters around 100 start at 100 - 3 *
    // 10 = 70.
    DrawItemText(CentredX(centreX, shown), y, shown, colour);
}

CItemIcon* FindItemByHandle(CSlotObjectMgr* container, uint32_t handle) {
    // Handle 0 stands for no item and is not looked up. A child that is not an item icon also
    // comes back as null, through the cast.
    if (!container || handle == 0) return nullptr;
    return dynamic_cast<CItemIcon*>(container->FindChild(handle));
}

void ShowRefusal(CBaseWindow* owner, int row, const char* fallback) {
    ShowOkBox(owner, GetTableTextOr(kItemWindowPartsTipTable, row, fallback));
}

void ShowItemUseHint(CBaseWindow* owner, CItemIcon* item) {
    constexpr int kTexts = 14, kCannotWearRow = 23, kCannotUseRow = 49;
    constexpr int kRecipeValueRow = 675, kCookbookValueRow = 680;
    if (!item || !owner || !g_pWindowMgr) return;
    // A row under a window that stands over it (the amount asked, a
    // question) is not the one the pointer shows: its hint stays away.
    const int32_t mx = WindowMouseX(), my = WindowMouseY();
    // The window found under the pointer is compared with the outermost parent, so an owner nested
    // in another window still gets its hints.
    CBaseWindow* outer = owner;
    while (outer->GetParent()) outer = outer->GetParent();
    if (g_pWindowMgr->GetShownWindowAt(mx, my) != outer) return;
    // The window's own questions (the shop's amount, its boxes) stand over
    // its rows as well.
    if (const CBaseWindow::ChildList* children = owner->Children())
        for (CBaseWindow* child : *children) {
            if (!child || child->GetControlType() != CONTROL_WINDOW || !child->IsDrawOn()) continue;
            // The rectangle is refreshed first, so that the hit test uses the child's present
            // place.
            child->UpdateRect();
            if (child->HitTest(mx, my)) return;
        }
    CChar* player = PlayerChar();
    CCharController* controller = player ? player->GetController() : nullptr;
    ICursorObject* cursor = WindowCursor();
    if (!controller || !cursor) return;
    // Such items are judged by CanEquipItem alone and leave here either way; the use checks below
    // are for the other items.
    if (item->HasByte41()) {
        char reason[256] = {};
        if (controller->CanEquipItem(item, reason, sizeof reason)) return;
        // Without a reason to give, the refusal alone: no empty brackets.
        std::string hint = GetTableText(kTexts, kCannotWearRow);
        if (reason[0]) hint += std::string("(") + reason + ")";
        cursor->SetText(hint.c_str(), ITEM_TEXT_WHITE);
        return;
    }
    const bool recipe = item->IsItemClass10();
    if (!recipe && !item->IsItemClass11()) return;
    // Filled in by the check below and put into the hint's text, so the check has to run before
    // the text is built.
    uint32_t value = 0;
    if (recipe ? controller->CanUseItemClass10(item, value) : controller->CanUseItemClass11(item, value))
        return;
    // Only the value's own text is a format: the label beside it is shown as it is.
    const std::string hint =
        std::string(GetTableText(kTexts, kCannotUseRow)) + "(" +
        FormatTableText(GetTableText(kTexts, recipe ? kRecipeValueRow : kCookbookValueRow), {value}) + ")";
    cursor->SetText(hint.c_str(), ITEM_TEXT_WHITE);
}
