/*
 * Runs the windows for learning a recipe from an item and for browsing, cooking and forgetting
 * known recipes, on a shared base that holds the frame, tooltip, info box and question box. A
 * button click sends nothing by itself: it opens a question or a count input, whose answer lands
 * in the window's port, and ProcessMessages reads the port and sends the request. The book kind, 1
 * or 2, picks the texts and the learning checks and goes out with each request. The cookbook opens
 * empty and fills when a list message arrives. Item icons are made from item ids and owned by the
 * windows, while recipes are looked up in the recipe manager.
 */
#include "windows/features/cooking_windows.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "core/error_box.h"
#include "core/message.h"
#include "core/util.h"
#include "data/cooking_recipe_mgr.h"
#include "data/item_table_mgr.h"
#include "data/slot_object_mgr.h"
#include "data/text_format.h"
#include "data/text_tables.h"
#include "graphics/direct_draw.h"
#include "graphics/display_settings.h"
#include "graphics/text_renderer.h"
#include "net/game_session.h"
#include "net/handlers/window_records.h"
#include "ui/button.h"
#include "ui/edit_box.h"
#include "ui/items/item_icon.h"
#include "ui/items/item_info.h"
#include "ui/message_box.h"
#include "ui/question_hold.h"
#include "ui/scroll_bar.h"
#include "ui/text_colours.h"
#include "ui/tooltip_window.h"
#include "ui/window_mgr.h"
#include "windows/features/feature_parts.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"
#include "world/chars/char_services.h"

namespace {

constexpr uint32_t kEscape = 27;
constexpr uint32_t kMessageKindNotice = 3;
constexpr int32_t kCookingLayer = 4;

// The corner that puts a picture of the size in the middle of the running screen.
struct Corner {
    int32_t x, y;
};
Corner ScreenMiddle(int32_t width, int32_t height) {
    const CDisplaySettings& screen = GetDisplaySettings();
    return {(screen.screenWidth - width) / 2, (screen.screenHeight - height) / 2};
}

// Text table 14 rows.
constexpr int kMemorizeAskRow[] = {673, 681};
constexpr int kCookingRefusedRow[] = {675, 680};
constexpr int kForgetAskRow = 674, kCookAskRow = 79;

// The recipe window.
constexpr char kMemorize[] = "COOKING_RECIPE_WINDOW_MEMORIZE_BUTTON";
constexpr char kRecipeCancel[] = "COOKING_RECIPE_WINDOW_CANCEL_BUTTON";
constexpr int32_t kDescColumns = 22, kDescLines = 4, kDescLineHeight = 12;
// ItemAt has its last row, 3, written out as a number, so a change here has to be made there too.
constexpr int32_t kRecipeRows = 4;

// The cookbook.
constexpr char kCook[] = "COOKING_COOKBOOK_WINDOW_COOK_BUTTON";
constexpr char kForget[] = "COOKING_COOKBOOK_WINDOW_FORGET_BUTTON";
constexpr char kBookClose[] = "COOKING_COOKBOOK_WINDOW_CLOSE_BUTTON";
constexpr int32_t kListRows = 7, kBookIngredientRows = 4;

// The count window.
constexpr char kCountCancel[] = "EDIT_CONTROL_CANCEL_BTN";
constexpr char kCountMaximize[] = "COOKING_EDIT_CONTROL_MAXIMIZE_BTN";

// Index into the row pairs above: kind 2 takes the second row and any other value the first, so
// kind 1 asks with row 673 and kind 2 with row 681.
int BookIndex(int32_t kind) {
    return kind == 2 ? 1 : 0;
}

void CookingDrawText(int32_t x, int32_t y, const std::string& text, uint32_t colour) {
    if (text.empty() || !g_pTextRenderer || !g_pDirectDraw) return;
    g_pTextRenderer->DrawString(g_pDirectDraw->GetRenderSurface(), x, y, text.c_str(), 0, colour, 1, true);
}

// Centred by its byte length at 6 pixels a byte.
void CookingDrawCentred(int32_t centreX, int32_t y, const std::string& text, uint32_t colour) {
    // Half of 6 pixels a byte: a text of 10 bytes starts 30 pixels left of the centre. The size is
    // made signed first so that the subtraction cannot wrap.
    CookingDrawText(centreX - 3 * int32_t(text.size()), y, text, colour);
}

// The caller owns the icon. The result is null for id 0, without an item table, or when the item
// made is not a CItemIcon, so callers have to check it.
std::unique_ptr<CItemIcon> MakeIcon(uint32_t itemId) {
    if (!g_pItemTableMgr || itemId == 0) return nullptr;
    std::unique_ptr<CItemObject> made(g_pItemTableMgr->CreateItem(itemId));
    auto* icon = dynamic_cast<CItemIcon*>(made.get());
    if (!icon) return nullptr;
    // Until here a failed cast leaves the object with made, which deletes it. Ownership is given
    // up only after the cast has succeeded, so the object has one owner at the end.
    made.release();
    icon->SetState(ITEM_LIKE_INVENTORY_6);
    return std::unique_ptr<CItemIcon>(icon);
}

// Draws the window with the child held back while it is shown, so that it
// can be drawn last.
template <class Body>
void DrawHoldingBack(CBaseWindow* window, std::initializer_list<CBaseWindow*> held, Body body) {
    std::vector<CBaseWindow*> shown;
    // Only children that are shown now are noted, so a hidden one is not switched on by the
    // restoring loop.
    for (CBaseWindow* child : held)
        if (child && child->IsDrawOn()) {
            child->SetDrawOn(false);
            shown.push_back(child);
        }
    CWeakRef self(window);
    // The qualified name matters: the windows' own Draw calls this helper, so a virtual call here
    // would recurse without end.
    window->CBaseWindow::Draw();
    for (CBaseWindow* child : shown) child->SetDrawOn(true);
    if (!self) return;
    body();
    for (CBaseWindow* child : shown) child->Draw();
}

}  // namespace

// Draws one row: the icon at x, y and the name centred on x + 84. The amount is put behind the
// name and takes its bytes from the name's allowance: amount 12 becomes " x 12", 5 bytes, which
// leaves COOKING_NAME_BYTES - 5 for the name. Amount 0 means no suffix, which is how dishes are
// drawn.
void FormatIngredientText(CItemIcon* item, uint16_t amount, int32_t x, int32_t y, bool hovered,
                          CToolTipWindow* tip) {
    if (!item) return;
    item->SetPosition(x, y);
    item->Draw();
    const uint32_t colour = ItemNameColour(*item);
    std::string suffix;
    if (amount != 0) {
        char text[16];
        std::snprintf(text, sizeof text, " x %u", unsigned(amount));
        suffix = text;
    }
    // The whole name is asked for only when the row is hovered and there is a tooltip to show it
    // in.
    const ItemNameLine line =
        MakeItemNameLine(item->GetName(), COOKING_NAME_BYTES - int(suffix.size()), suffix, hovered && tip);
    if (line.whole) {
        tip->SetText(line.text.c_str(), colour);
        tip->SetPosition(x + 84, y - 7);
        tip->Draw();
        return;
    }
    CookingDrawCentred(x + 84, y - 5, line.text, colour);
}

// Both lists are emptied together because amounts[n] belongs to items[n], and the drawing code
// reads them with one index.
void CookingItemList::Clear() {
    items.clear();
    amounts.clear();
}

// An ingredient whose icon cannot be made is left out together with its amount, which keeps the
// lists parallel. For ids A, B, C with no icon for B, the lists hold A and C, each with its own
// amount.
void CookingItemList::TakeIngredients(const CCookRecipe& recipe) {
    Clear();
    std::vector<uint32_t> ids;
    std::vector<uint16_t> counts;
    recipe.GetIngredients(ids, counts);
    for (size_t n = 0; n < ids.size(); ++n) {
        std::unique_ptr<CItemIcon> icon = MakeIcon(ids[n]);
        if (!icon) continue;
        items.push_back(std::move(icon));
        amounts.push_back(counts[n]);
    }
}

// ---- What both windows share ----

CCookingWindowBase::CCookingWindowBase() = default;
CCookingWindowBase::~CCookingWindowBase() = default;

// An animation that is not found gives image 0. That does not stop the creation: the window is
// still made, with the last argument telling that there is no picture.
void CCookingWindowBase::CreateFrame(const char* name, const char* animation) {
    const uint32_t image = FindAniByName(animation);
    CreateNamedWithAni(WINDOW_DRAG_TYPE, name, image, image == 0);
    ShowWindowPicture(*this, 0, 2);
    SetStackNumber(kCookingLayer);
    SetKindId(0);
    m_keepOnScreen = 1;
    m_draggable = 1;
    m_tip = std::make_unique<CToolTipWindow>();
    m_confirmBox.Assign(nullptr);
}

// Made after the window's scroll bars: a later child sees the input first,
// so the wheel over the box's text scrolls the box, not a list level with it.
void CCookingWindowBase::CreateInfoBox() {
    m_infoBox.Assign(MakeInfoBox(this));
}

CBaseWindow* CCookingWindowBase::GetControl(const char* name) const {
    return FindChildControl(*this, name);
}

// The reference is weak, so the box may be gone at any call. Fetch it anew and check for null
// instead of keeping the pointer.
CMessageBox* CCookingWindowBase::GetInfoBox() const {
    return m_infoBox.GetAs<CMessageBox>();
}

CMessageBox* CCookingWindowBase::GetConfirmBox() const {
    return m_confirmBox.GetAs<CMessageBox>();
}

CScrollBar* CCookingWindowBase::Bar(const CWeakRef& ref) const {
    return ref.GetAs<CScrollBar>();
}

// Rounds the bar to the nearest row and keeps it inside its range: 2.6 with a maximum of 5 gives
// 3. SetRecipeItem can set a maximum below zero, such as 2 - 4 = -2 for two ingredients; it is
// raised to 0 here because std::clamp needs an upper bound not below the lower one. A missing bar
// counts as position 0.
int32_t CCookingWindowBase::BarPosition(const CWeakRef& ref) const {
    CScrollBar* bar = Bar(ref);
    return bar ? std::clamp(int32_t(bar->GetScrollPos() + 0.5f), 0, std::max(bar->GetMaximum(), 0)) : 0;
}

// Can be called with no question open, so the handlers call it first without asking.
void CCookingWindowBase::CloseConfirmBox() {
    if (CMessageBox* box = GetConfirmBox(); box && g_pWindowMgr) g_pWindowMgr->CloseWindow(box);
    m_confirmBox.Assign(nullptr);
}

// Keeps at most one question open per window. The answer arrives in this window's port as
// MESSAGE_BOX_ANSWER with kindId as its sender, which is how the cookbook tells cooking from
// forgetting. The recipe window asks only one thing and passes 0.
void CCookingWindowBase::AskConfirm(const std::string& text, uint32_t kindId) {
    CloseConfirmBox();
    if (!g_pWindowMgr) return;
    auto* box = new CMessageBox(text.c_str(), true, true, false, 0);
    box->SetKindId(kindId);
    // Both buttons report to the port, so that a Cancel also reaches ProcessMessages, which then
    // drops the reference to the box.
    box->SetOkNotify(true, GetPort(), 0);
    box->SetCancelNotify(true, GetPort(), 0);
    m_confirmBox.Assign(RaiseMessageBox(this, box));
    // The window's close button still closes it, and the question with it.
    HoldWhileAsking(this, box, {GetControl(kBookClose), GetControl(kRecipeCancel)});
}

// A null item just hides the box, which is how a left click dismisses it. For an item the box is
// hidden first and made active again only after it has its new text and place.
void CCookingWindowBase::ShowItemInfo(CItemIcon* item, int32_t mouseY) {
    CMessageBox* box = GetInfoBox();
    if (!box) return;
    if (!item) {
        box->Hide();
        return;
    }
    box->Hide();
    FillInfoBox(box, *item);
    PlaceInfoBox(box, this, mouseY);
    box->SetActive(true, false);
}

bool CCookingWindowBase::Hide() {
    // Hidden once: the window manager's close hides it again.
    if (!IsUpdateOn()) return true;
    // Has to come before CloseWindow. It clears the update flag, so the Hide that comes back from
    // the window manager stops at the check above; the other way round the two would keep calling
    // each other.
    CBaseWindow::Hide();
    if (g_pWindowMgr) g_pWindowMgr->CloseWindow(this);
    return true;
}

// When the window manager answers false, the window falls back to the base Hide. Without a window
// manager nothing happens.
void CCookingWindowBase::CloseSelf() {
    if (g_pWindowMgr && !g_pWindowMgr->CloseWindow(this)) CBaseWindow::Hide();
}

// Escape on a shown window takes the open question along and returns false, so the key goes no
// further. Other keys, and Escape while hidden, are left to the base class.
bool CCookingWindowBase::OnKeyDown(uint32_t key, CBaseWindow* control) {
    if (key == kEscape && IsDrawOn()) {
        CloseConfirmBox();
        CloseSelf();
        return false;
    }
    return CBaseWindow::OnKeyDown(key, control);
}

// ---- The recipe window ----

CCookingRecipeWindow::CCookingRecipeWindow() = default;

CCookingRecipeWindow::~CCookingRecipeWindow() {
    CCookingRecipeWindow::Release();
}

void CCookingRecipeWindow::CreateForKind(int32_t bookKind) {
    // Any value but 2 becomes 1, so the checks on m_kind elsewhere have just two cases to handle.
    m_kind = bookKind == 2 ? 2 : 1;
    CCookingRecipeWindow::Create();
}

// Builds the window empty and hidden. SetRecipeItem is what fills it and shows it, so creating the
// window alone puts nothing on the screen.
bool CCookingRecipeWindow::Create() {
    CBaseWindow::Create();
    CreateFrame(RECIPE_WINDOW_ID, "Cooking_Recipe_Window");
    const uint32_t image = FindAniByName("Cooking_Recipe_Window");
    MakeChildButton(kMemorize, this, image, 1);
    MakeChildButton(kRecipeCancel, this, image, 2);
    m_descBar.Assign(MakeChildScrollBar(
        this, "COOKING_RECIPE_WINDOW_DESC_SCROLLBAR",
        {"COOKING_RECIPE_WINDOW_DESC_SCROLL_BUTTON_UP_1", "COOKING_RECIPE_WINDOW_DESC_SCROLL_BUTTON_DN_1",
         "COOKING_RECIPE_WINDOW_DESC_SCROLL_BUTTON_DRAG_1"}));
    m_ingredientBar.Assign(MakeChildScrollBar(this, "COOKING_RECIPE_WINDOW_INGREDIENT_SCROLLBAR",
                                              {"COOKING_RECIPE_WINDOW_INGREDIENT_SCROLL_BUTTON_UP_1",
                                               "COOKING_RECIPE_WINDOW_INGREDIENT_SCROLL_BUTTON_DN_1",
                                               "COOKING_RECIPE_WINDOW_INGREDIENT_SCROLL_BUTTON_DRAG_1"}));
    for (CScrollBar* bar : {Bar(m_descBar), Bar(m_ingredientBar)})
        if (bar) bar->SetMaximum(0);
    CreateInfoBox();
    m_shown = 0;
    m_dish.reset();
    const Corner middle = ScreenMiddle(ImageWidth(), ImageHeight());
    // Comes after the buttons and bars are made, because SetPosition is what puts them in their
    // places.
    CCookingRecipeWindow::SetPosition(middle.x, middle.y);
    CBaseWindow::Hide();
    return true;
}

bool CCookingRecipeWindow::Release() {
    CloseConfirmBox();
    m_dish.reset();
    m_ingredients.Clear();
    return CBaseWindow::Release();
}

// The children are placed in screen coordinates, so each move of the window has to place them
// again. m_x and m_y are read after the base call has set them: with the window at 100, 50 the
// memorize button goes to 229, 312. A child that does not exist is skipped.
bool CCookingRecipeWindow::SetPosition(int32_t x, int32_t y) {
    CBaseWindow::SetPosition(x, y);
    if (CBaseWindow* b = GetControl(kMemorize)) b->SetPosition(m_x + 129, m_y + 262);
    if (CBaseWindow* b = GetControl(kRecipeCancel)) b->SetPosition(m_x + 167, m_y + 262);
    if (CScrollBar* bar = Bar(m_descBar)) bar->SetBarRect(m_x + 185, m_y + 52, m_x + 196, m_y + 119);
    if (CScrollBar* bar = Bar(m_ingredientBar)) bar->SetBarRect(m_x + 180, m_y + 150, m_x + 191, m_y + 247);
    return true;
}

// Takes the item locks that Hide gives back. The update flag set here is what Hide later reads to
// know that the locks are held.
bool CCookingRecipeWindow::Show() {
    SetDrawOn(true);
    SetUpdateOn(true);
    SetInputOn(true);
    SetPlayerItemWindowLocks(true);
    return true;
}

// The flag has to be read before the shared Hide clears it, or the locks would stay on. It also
// keeps the second Hide, coming from the window manager, from giving them back twice.
bool CCookingRecipeWindow::Hide() {
    // Only a shown window holds the locks (another window may hold them too).
    if (IsUpdateOn()) SetPlayerItemWindowLocks(false);
    return CCookingWindowBase::Hide();
}

// Fills the window from a recipe item and shows it. Kind 1 accepts items of class 10 and kind 2
// items of class 11; then the player must be able to learn the recipe, and the recipe must have a
// dish of the same kind. A failure at any step closes the window before the dish or the
// ingredients are replaced.
void CCookingRecipeWindow::SetRecipeItem(CItemIcon* item) {
    const bool cooking = m_kind == 1;
    if (!item || !(cooking ? item->IsItemClass10() : item->IsItemClass11())) {
        CloseSelf();
        return;
    }
    CChar* player = PlayerChar();
    CCharController* controller = player ? player->GetController() : nullptr;
    // Filled in by the learning check and put into the refusal text. Without a player it stays 0.
    uint8_t reason = 0;
    if (!controller || !(cooking ? controller->CanLearnCookingRecipe(item, reason)
                                 : controller->CanLearnPreparationRecipe(item, reason))) {
        const std::string text = FormatTableText(
            GetTableText(COOKING_TEXT_TABLE, kCookingRefusedRow[BookIndex(m_kind)]), {unsigned(reason)});
        ShowMessageWinF(kMessageKindNotice, "%s", text.c_str());
        CloseSelf();
        return;
    }
    CCookRecipe* recipe =
        g_pCookRecipeMgr ? g_pCookRecipeMgr->FindRecipeByItemId(item->GetItemId()) : nullptr;
    // A missing recipe, a wrong kind, a missing result and a failed icon all end as a null dish,
    // so one check covers them. Past that check recipe cannot be null, which the code below relies
    // on.
    std::unique_ptr<CItemIcon> dish = recipe && recipe->GetKind() == m_kind && recipe->GetResultItem()
                                          ? MakeIcon(uint32_t(recipe->GetKeyA()))
                                          : nullptr;
    if (!dish) {
        CloseSelf();
        return;
    }
    m_dish = std::move(dish);
    if (CScrollBar* bar = Bar(m_descBar)) {
        bar->SetScrollPos(0);
        // The maximum is the first line that still fills the box: 10 lines of text with 4 in view
        // give 6. A shorter text gives a value below zero, which BarPosition reads as 0.
        bar->SetMaximum(CountFormattedTextLines(m_dish->GetText37(), kDescColumns) - kDescLines);
    }
    m_ingredients.TakeIngredients(*recipe);
    if (CScrollBar* bar = Bar(m_ingredientBar)) {
        bar->SetScrollPos(0);
        bar->SetMaximum(int32_t(m_ingredients.items.size()) - kRecipeRows);
    }
    // Both the item and its id are kept. The item may be gone when the player answers, and
    // RecipeSlot then uses the id to find another one like it.
    m_recipeItem.Assign(item);
    m_recipeItemId = item->GetItemId();
    // ProcessMessages learns nothing until this is set.
    m_shown = 1;
    Show();
}

// Takes coordinates relative to the window. The dish answers for y from 26 to 48; ingredient rows
// are 25 pixels high from 148 on, hence the factor 0.04. For y = 200, 52 * 0.04 = 2.08 gives row
// 2, to which the scroll position is added.
CItemIcon* CCookingRecipeWindow::ItemAt(int32_t x, int32_t y) const {
    if (!IsDrawOn() || x < 10 || x >= 181) return nullptr;
    if (y >= 26 && y < 49) return m_dish.get();
    const double scaled = (y - 148) * 0.04;
    // The cast below cuts towards zero, so a slightly negative value still counts as row 0: y =
    // 130 gives -0.72 and row 0. Only values from -1.0 down are turned away here.
    if (scaled <= -1.0) return nullptr;
    const auto row = int32_t(scaled);
    if (row > 3) return nullptr;
    const size_t index = size_t(BarPosition(m_ingredientBar) + row);
    return index < m_ingredients.items.size() ? m_ingredients.items[index].get() : nullptr;
}

bool CCookingRecipeWindow::Draw() {
    if (!IsDrawOn()) return true;
    // The info box is held back because the rows are drawn after the base window and would
    // otherwise cover it.
    DrawHoldingBack(this, {GetInfoBox()}, [this] {
        const int32_t mx = WindowMouseX() - m_x, my = WindowMouseY() - m_y;
        CItemIcon* hovered = ItemAt(mx, my);
        if (m_dish) {
            FormatIngredientText(m_dish.get(), 0, m_x + 24, m_y + 38, hovered == m_dish.get(), m_tip.get());
            const char* text = m_dish->GetText37();
            if (text && text[0] && g_pTextRenderer && g_pDirectDraw)
                g_pTextRenderer->DrawFormattedText(g_pDirectDraw->GetRenderSurface(), m_x + 44, m_y + 63,
                                                   kDescColumns, kDescLines, text, BarPosition(m_descBar),
                                                   kDescLineHeight, 1);
        }
        const int32_t first = BarPosition(m_ingredientBar);
        for (int32_t r = 0; r < kRecipeRows; ++r) {
            const size_t index = size_t(first + r);
            // Ends the rows early when the list is short: with 3 ingredients the fourth row has
            // index 3 and is not drawn.
            if (index >= m_ingredients.items.size()) break;
            CItemIcon* item = m_ingredients.items[index].get();
            // Rows are drawn 13 pixels below the top that ItemAt uses for them (148 + 25 * r).
            // Move both together, or the hover and the click will miss the row on the screen.
            FormatIngredientText(item, m_ingredients.amounts[index], m_x + 24, m_y + 161 + 25 * r,
                                 hovered == item, m_tip.get());
        }
    });
    return true;
}

// A null control means that the event hit no child. Then button 1 shows the info of the item under
// the mouse, or hides the box where there is none, and button 0 hides it. True passes the event on
// and false uses it up.
bool CCookingRecipeWindow::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (!control) {
        if (!IsDrawOn()) return CBaseWindow::OnControlEvent(button, x, y, nullptr);
        // A click beside the window (and its items) is left to the windows
        // below it.
        CItemIcon* item = ItemAt(x - m_x, y - m_y);
        // Brings the window's rectangle up to date for the HitTest that follows.
        UpdateRect();
        if (!item && !HitTest(x, y)) return true;
        if (button == 1) ShowItemInfo(item, y);
        if (button == 0) ShowItemInfo(nullptr, y);
        return false;
    }
    // Only button 0 on a control that takes input counts as a press here. Anything else goes to
    // the control as an event of its own, with null in place of a child.
    if (button != 0 || !control->IsInputOn() || !IsClickOn(control, x, y))
        return control->OnControlEvent(button, x, y, nullptr);
    const char* name = control->GetName();
    if (std::strcmp(name, kMemorize) == 0) {
        const char* dish = m_dish && m_dish->GetName() ? m_dish->GetName() : "";
        AskConfirm(
            FormatTableText(GetTableText(COOKING_TEXT_TABLE, kMemorizeAskRow[BookIndex(m_kind)]), {dish}), 0);
    } else if (std::strcmp(name, kRecipeCancel) == 0) {
        CloseConfirmBox();
        CloseSelf();
    } else {
        return control->OnControlEvent(button, x, y, nullptr);
    }
    return false;
}

// Empties the port first and acts once afterwards, so several positive answers in one pass still
// send a single request.
bool CCookingRecipeWindow::ProcessMessages() {
    bool learn = false;
    while (CMsg* msg = GetPort()->Pop()) {
        // Popped messages belong to this loop, and the owner frees them on the continue path as
        // well.
        const std::unique_ptr<CMsg> owned(msg);
        if (msg->m_eventId != MESSAGE_BOX_ANSWER) continue;
        CloseConfirmBox();
        if (msg->m_extra != 0) learn = true;
    }
    if (learn && m_shown) {
        // The slot is read now: since the window opened, the item may have
        // gone and another taken its slot, which must not be learned from.
        if (const int32_t slot = RecipeSlot(); slot >= 0) {
            // Learning is sent before the list is asked for, so that the list can already contain
            // the new recipe.
            GameSession().SendCookingMemorize(uint8_t(m_kind), uint8_t(slot));
            GameSession().SendCookingRequest(uint8_t(m_kind));
        }
        CloseSelf();
    }
    return true;
}

// Prefers the very item the window was opened with, but only if the bag still holds it in the slot
// it names. Suppose it named slot 5 and slot 5 now holds something else: the bag is then searched
// for an item with the same id. The result is -1 when there is none.
int32_t CCookingRecipeWindow::RecipeSlot() const {
    CCharData* data = PlayerData();
    CSlotObjectMgr* bag = data ? data->Container() : nullptr;
    if (!bag) return -1;
    if (auto* item = m_recipeItem.GetAs<CItemObject>())
        if (const int32_t slot = item->GetSlotIndex(); slot >= 0 && bag->GetSlot(slot) == item) return slot;
    CItemObject* same = m_recipeItemId ? bag->FindByItemId(m_recipeItemId) : nullptr;
    return same && same->GetSlotIndex() >= 0 ? same->GetSlotIndex() : -1;
}

// ---- The count window ----

// The number input made itself while it was constructed.
CCookingCountWindow::CCookingCountWindow() {
    // A virtual call made in a base constructor does not reach this class's Create, so the parts
    // have to be added here.
    AddCookingParts();
}

bool CCookingCountWindow::Create() {
    CNumberInputWindow::Create();
    AddCookingParts();
    return true;
}

void CCookingCountWindow::AddCookingParts() {
    // The number input has already made a picture of its own, which is dropped before the cooking
    // picture takes its place.
    ReleaseAniObject();
    const uint32_t image = FindAniByName("Cooking_CookingCount_Window");
    CreateNamedWithAni(WINDOW_DRAG_TYPE, COOKING_COUNT_WINDOW_ID, image, image == 0);
    ShowWindowPicture(*this, 0, 2);
    m_noImageDraw = 0;
    SetStackNumber(kCookingLayer);
    SetKindId(0);
    auto* cancel = MakeChildButton(kCountCancel, this, FindAniByName("CommonIcons"), 9);
    auto* maximize = MakeChildButton(kCountMaximize, this, image, 1);
    // The clicks on both buttons are to reach OnControlEvent of this window, which compares the
    // control with these two.
    for (CButton* b : {cancel, maximize})
        if (b) b->m_forwardToParent = 1;
    m_cancel.Assign(cancel);
    m_maximize.Assign(maximize);
    // Its OK is drawn from its own picture.
    if (CButton* ok = GetOkButton(); ok && image) ok->LoadImage(image, 3);
    // Places the new buttons. The name is qualified because this also runs from the constructor.
    CCookingCountWindow::SetPosition(0, 0);
}

bool CCookingCountWindow::SetPosition(int32_t x, int32_t y) {
    CNumberInputWindow::SetPosition(x, y);
    if (CBaseWindow* b = GetMaximizeButton()) b->SetPosition(m_x + 127, m_y + 33);
    if (CBaseWindow* b = GetCancelButton()) b->SetPosition(m_x + 78, m_y + 33);
    return true;
}

bool CCookingCountWindow::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (control && button == 0 && IsDrawOn() && IsClickOn(control, x, y)) {
        if (control == GetCancelButton()) {
            Cancel();
            return false;
        }
        if (control == GetMaximizeButton()) {
            // Only writes the top of the range into the edit box; the player still has to confirm
            // it. Sixteen bytes hold the longest 32-bit number, 10 digits, and its end mark.
            if (CEditBox* box = GetEditBox()) {
                char text[16];
                std::snprintf(text, sizeof text, "%u", unsigned(GetMaximum()));
                box->SetActive(true, false);
                box->SetText(text);
            }
            return false;
        }
    }
    return CNumberInputWindow::OnControlEvent(button, x, y, control);
}

// ---- The cookbook ----

CCookBookWindow::CCookBookWindow() = default;

CCookBookWindow::~CCookBookWindow() {
    CCookBookWindow::Release();
}

void CCookBookWindow::CreateForKind(int32_t bookKind) {
    // Set before Create, which picks the animation by it and sends the first list request with it.
    m_kind = bookKind == 2 ? 2 : 1;
    CCookBookWindow::Create();
}

bool CCookBookWindow::Create() {
    CBaseWindow::Create();
    const char* animation = m_kind == 2 ? "Preparation_CookBook_Window" : "Cooking_CookBook_Window";
    CreateFrame(COOKBOOK_WINDOW_ID, animation);
    const uint32_t image = FindAniByName(animation);
    MakeChildButton(kCook, this, image, 1);
    MakeChildButton(kForget, this, image, 3);
    MakeChildButton(kBookClose, this, image, 2);
    m_listBar.Assign(MakeChildScrollBar(
        this, "COOKING_COOKBOOK_WINDOW_DESC_SCROLLBAR",
        {"COOKING_COOKBOOK_WINDOW_DESC_SCROLL_BUTTON_UP_1", "COOKING_COOKBOOK_WINDOW_DESC_SCROLL_BUTTON_DN_1",
         "COOKING_COOKBOOK_WINDOW_DESC_SCROLL_BUTTON_DRAG_1"}));
    m_ingredientBar.Assign(MakeChildScrollBar(this, "COOKING_COOKBOOK_WINDOW_INGREDIENT_SCROLLBAR",
                                              {"COOKING_COOKBOOK_WINDOW_INGREDIENT_SCROLL_BUTTON_UP_1",
                                               "COOKING_COOKBOOK_WINDOW_INGREDIENT_SCROLL_BUTTON_DN_1",
                                               "COOKING_COOKBOOK_WINDOW_INGREDIENT_SCROLL_BUTTON_DRAG_1"}));
    for (CScrollBar* bar : {GetListBar(), GetIngredientBar()})
        if (bar) bar->SetMaximum(0);
    CreateInfoBox();
    // The count input is a child that lives as long as the cookbook and is shown again for each
    // cooking. It reports to the cookbook's port and is hidden before it is added, so that it does
    // not appear with the book.
    auto* count = new CCookingCountWindow;
    count->SetNotify(1, GetPort(), 0);
    count->Hide();
    AddChild(count);
    m_count.Assign(count);
    // Null ids with a count of 0 leave the list empty. The recipes come later, when
    // ProcessMessages reads a MSG_COOKBOOK_LIST.
    SetRecipeList(uint8_t(m_kind), 0, nullptr);
    SelectRecipe(-1);
    GameSession().SendCookingRequest(uint8_t(m_kind));
    const Corner middle = ScreenMiddle(ImageWidth(), ImageHeight());
    CCookBookWindow::SetPosition(middle.x, middle.y);
    Show();
    return true;
}

bool CCookBookWindow::Release() {
    m_dishIds.clear();
    m_dishes.clear();
    m_ingredients.Clear();
    // Reset along with the lists, since m_selected is an index into them.
    m_selected = -1;
    CloseConfirmBox();
    return CBaseWindow::Release();
}

bool CCookBookWindow::SetPosition(int32_t x, int32_t y) {
    CBaseWindow::SetPosition(x, y);
    if (CBaseWindow* b = GetControl(kCook)) b->SetPosition(m_x + 158, m_y + 372);
    if (CBaseWindow* b = GetControl(kForget)) b->SetPosition(m_x + 140, m_y + 349);
    if (CBaseWindow* b = GetControl(kBookClose)) b->SetPosition(m_x + 158, m_y + 349);
    if (CScrollBar* bar = GetListBar()) bar->SetBarRect(m_x + 182, m_y + 31, m_x + 193, m_y + 196);
    if (CScrollBar* bar = GetIngredientBar()) bar->SetBarRect(m_x + 182, m_y + 235, m_x + 193, m_y + 332);
    return true;
}

// Looks the recipe up by its dish id on each call, so no recipe pointer is kept between calls. An
// index outside the list, -1 included, gives null, and so does a recipe of the other kind.
const CCookRecipe* CCookBookWindow::RecipeAt(int32_t index) const {
    if (!g_pCookRecipeMgr || index < 0 || size_t(index) >= m_dishIds.size()) return nullptr;
    const CCookRecipe* recipe = g_pCookRecipeMgr->FindRecipeByResultId(m_dishIds[size_t(index)]);
    return recipe && recipe->GetKind() == m_kind ? recipe : nullptr;
}

CItemIcon* CCookBookWindow::GetDishAt(int32_t index) const {
    return index >= 0 && size_t(index) < m_dishes.size() ? m_dishes[size_t(index)].get() : nullptr;
}

// Replaces the whole list. A list for the other book kind is ignored, so it cannot overwrite this
// one. Ids without a recipe of this kind, or without an icon, are left out.
void CCookBookWindow::SetRecipeList(uint8_t kind, uint8_t count, const uint32_t* ids) {
    if (!g_pCookRecipeMgr || kind != m_kind) return;
    m_dishIds.clear();
    m_dishes.clear();
    // Keeps recipe, id and icon together while sorting. Afterwards they are split into m_dishIds
    // and m_dishes, where one index has to mean the same dish in both.
    struct Entry {
        const CCookRecipe* recipe;
        uint32_t dishId;
        std::unique_ptr<CItemIcon> dish;
    };
    std::vector<Entry> entries;
    // Both n and count are bytes: with 255 ids the loop ends at n = 255, before n could wrap to 0.
    for (uint8_t n = 0; ids && n < count; ++n) {
        CCookRecipe* recipe = g_pCookRecipeMgr->FindRecipeByResultId(ids[n]);
        if (!recipe || recipe->GetKind() != m_kind) continue;
        std::unique_ptr<CItemIcon> dish = MakeIcon(ids[n]);
        if (!dish) continue;
        entries.push_back({recipe, ids[n], std::move(dish)});
    }
    // Ascending by sort key, then by the dish's name byte by byte.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        // The key decides alone when it differs, so key 10 comes before key 20 whatever the names
        // are. Dishes equal in key and name stay in the order they were received, as the sort is
        // stable.
        if (a.recipe->GetSortKey() != b.recipe->GetSortKey())
            return a.recipe->GetSortKey() < b.recipe->GetSortKey();
        const char* an = a.dish->GetName() ? a.dish->GetName() : "";
        const char* bn = b.dish->GetName() ? b.dish->GetName() : "";
        return std::strcmp(an, bn) < 0;
    });
    for (Entry& e : entries) {
        m_dishIds.push_back(e.dishId);
        m_dishes.push_back(std::move(e.dish));
    }
    if (CScrollBar* bar = GetListBar()) bar->SetMaximum(std::max(int32_t(count) - kListRows, 0));
    // The old index may now mean a different dish, so the selection goes, and with it an open
    // question or count input.
    SelectRecipe(-1);
}

// Clears the selection first and fills it again only for a valid index, so -1 is the way to select
// nothing. Choosing the selected recipe once more keeps an open question or count input, while the
// ingredients are rebuilt and their bar goes back to the top.
void CCookBookWindow::SelectRecipe(int32_t index) {
    // A question or a count asked about the recipe selected goes with it.
    if (index != m_selected || !RecipeAt(index)) {
        CloseConfirmBox();
        if (CCookingCountWindow* count = GetCountWindow()) count->Hide();
    }
    m_ingredients.Clear();
    m_selected = -1;
    // Cook and forget both act on the selected recipe, so they take no input until one is
    // selected.
    for (const char* name : {kCook, kForget})
        if (CBaseWindow* b = GetControl(name)) {
            b->SetUpdateOn(false);
            b->SetInputOn(false);
        }
    if (CScrollBar* bar = GetIngredientBar()) {
        bar->SetScrollPos(0);
        bar->SetMaximum(0);
    }
    const CCookRecipe* recipe = RecipeAt(index);
    if (!recipe) return;
    m_selected = index;
    m_ingredients.TakeIngredients(*recipe);
    if (CScrollBar* bar = GetIngredientBar())
        bar->SetMaximum(int32_t(m_ingredients.items.size()) - kBookIngredientRows);
    for (const char* name : {kCook, kForget})
        if (CBaseWindow* b = GetControl(name)) b->Show();
}

uint32_t CCookBookWindow::GetMaxCookCount() const {
    CCharData* data = PlayerData();
    CSlotObjectMgr* container = data ? data->Container() : nullptr;
    const CCookRecipe* recipe = SelectedRecipe();
    if (!container || !recipe) return 0;
    std::vector<uint32_t> ids;
    std::vector<uint16_t> amounts;
    recipe->GetIngredients(ids, amounts);
    std::map<uint32_t, uint32_t> remainder, batches;
    for (CMsgObject* child : container->Children()) {
        auto* item = dynamic_cast<CItemObject*>(child);
        if (!item) continue;
        for (size_t n = 0; n < ids.size(); ++n) {
            // An amount of 0 would divide by zero: such an ingredient takes no part.
            if (ids[n] != item->GetItemId() || amounts[n] == 0) continue;
            // What is left over from one stack is carried to the next stack of the same item. With
            // 3 needed and stacks of 4 and 5, the first gives 1 batch and leaves 1; then 1 + 5 = 6
            // gives 2 more, 3 in all, the same as 9 / 3.
            const uint32_t total = remainder[ids[n]] + item->GetCount();
            batches[ids[n]] += total / amounts[n];
            remainder[ids[n]] = total % amounts[n];
        }
    }
    // Nothing matched, so there is no smallest value to take; without this return the result would
    // be UINT32_MAX.
    if (batches.empty()) return 0;
    uint32_t least = UINT32_MAX;
    for (const auto& entry : batches) least = std::min(least, entry.second);
    return least;
}

// Gives the list, 0 for dishes and 1 for ingredients, and the index in it, or -1 where there is no
// entry. The coordinates are relative to the window, and y = 206 is where the ingredient part
// begins.
std::pair<int, int32_t> CCookBookWindow::RowAt(int32_t x, int32_t y) const {
    if (!IsDrawOn() || x < 13 || x >= 176) return {0, -1};
    if (y < 206) {
        // For y = 80, 54 * 0.04 = 2.16 gives row 2, and with the list scrolled by 3 the index is
        // 5. As in the recipe window, values between -1 and 0 are cut to row 0.
        const double scaled = (y - 26) * 0.04;
        const auto row = int32_t(scaled);
        if (scaled <= -1.0 || row > kListRows - 1) return {0, -1};
        const int32_t index = BarPosition(m_listBar) + row;
        return {0, size_t(index) < m_dishIds.size() ? index : -1};
    }
    const double scaled = (y - 233) * 0.04;  // the 25-pixel step the rows are drawn with
    const auto row = int32_t(scaled);
    if (scaled <= -1.0 || row > kBookIngredientRows - 1) return {1, -1};
    const int32_t index = BarPosition(m_ingredientBar) + row;
    return {1, size_t(index) < m_ingredients.items.size() ? index : -1};
}

CItemIcon* CCookBookWindow::ItemAt(int32_t x, int32_t y) const {
    const auto [list, index] = RowAt(x, y);
    if (index < 0) return nullptr;
    // RowAt has checked the index against m_dishIds, which is as long as m_dishes, or against the
    // ingredients, so no further check is needed.
    return list == 0 ? m_dishes[size_t(index)].get() : m_ingredients.items[size_t(index)].get();
}

bool CCookBookWindow::Draw() {
    if (!IsDrawOn()) return true;
    // The count input is held back as well as the info box, because both lie over the rows.
    DrawHoldingBack(this, {GetInfoBox(), GetCountWindow()}, [this] {
        CCharData* data = PlayerData();
        CookingDrawCentred(m_x + 124, m_y + 351,
                           FormatNumberWithCommas(data ? uint32_t(data->m_values[VALUE_MONEY]) : 0u), kWhite);
        // This is the cost of a single batch; the price for the chosen count appears in the
        // question asked later.
        if (const CCookRecipe* recipe = SelectedRecipe())
            CookingDrawCentred(m_x + 136, m_y + 374, FormatNumberWithCommas(recipe->GetCost()), kWhite);
        CItemIcon* hovered = ItemAt(WindowMouseX() - m_x, WindowMouseY() - m_y);
        const int32_t first = BarPosition(m_listBar);
        for (int32_t r = 0; r < kListRows; ++r) {
            CItemIcon* dish = GetDishAt(first + r);
            // GetDishAt gives null past the end of the list, which ends the rows.
            if (!dish) break;
            FormatIngredientText(dish, 0, m_x + 25, m_y + 38 + 25 * r, hovered == dish, m_tip.get());
        }
        const int32_t top = BarPosition(m_ingredientBar);
        for (int32_t r = 0; r < kBookIngredientRows; ++r) {
            const size_t index = size_t(top + r);
            if (index >= m_ingredients.items.size()) break;
            CItemIcon* item = m_ingredients.items[index].get();
            FormatIngredientText(item, m_ingredients.amounts[index], m_x + 25, m_y + 246 + 25 * r,
                                 hovered == item, m_tip.get());
        }
    });
    return true;
}

bool CCookBookWindow::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    CCookingCountWindow* count = GetCountWindow();
    if (!control) {
        if (!IsDrawOn()) return CBaseWindow::OnControlEvent(button, x, y, nullptr);
        // A click beside the window (and its items) is left to the windows
        // below it.
        CItemIcon* item = ItemAt(x - m_x, y - m_y);
        UpdateRect();
        if (!item && !HitTest(x, y)) return true;
        // Button 1 shows the info only and leaves the selection as it is.
        if (button == 1) ShowItemInfo(item, y);
        if (button == 0) {
            ShowItemInfo(nullptr, y);
            const auto [list, index] = RowAt(x - m_x, y - m_y);
            // Only dishes can be selected; a click on an ingredient row just hides the info box.
            if (list == 0 && index >= 0) SelectRecipe(index);
        }
        return false;
    }
    if (button != 0 || !control->IsInputOn() || !IsClickOn(control, x, y))
        return control->OnControlEvent(button, x, y, nullptr);
    const char* name = control->GetName();
    if (std::strcmp(name, kCook) == 0) {
        CloseConfirmBox();
        if (!count) return false;
        count->Hide();
        // The lower bound of 1 keeps the range from being empty: a count of 0 still offers 1, and
        // larger counts stop at COOKBOOK_MAX_BATCHES.
        const uint32_t most = std::clamp<uint32_t>(GetMaxCookCount(), 1, COOKBOOK_MAX_BATCHES);
        count->SetRange(most, 1);
        count->SetNumber(1, true);
        count->Show();
        count->SetActive(true, false);
        count->SetKindId(0);
        count->SetPosition(x, y);
    } else if (std::strcmp(name, kForget) == 0) {
        CloseConfirmBox();
        if (count) count->Hide();
        const CCookRecipe* recipe = SelectedRecipe();
        if (!recipe) return false;
        CItemObject* item = recipe->GetItem();
        const char* itemName = item && item->GetName() ? item->GetName() : "";
        // The box's kind id comes back as the sender of the answer and leads ProcessMessages to
        // SendForget.
        AskConfirm(FormatTableText(GetTableText(COOKING_TEXT_TABLE, kForgetAskRow), {itemName}),
                   COOKBOOK_FORGET_BOX);
    } else if (std::strcmp(name, kBookClose) == 0) {
        CloseConfirmBox();
        if (count) count->Hide();
        CloseSelf();
    } else {
        return control->OnControlEvent(button, x, y, nullptr);
    }
    return false;
}

// Needs a valid m_selected, which the caller checks. The dish id travels as decimal text and the
// count as one byte, and the cook request has to stand between begin and end.
void CCookBookWindow::SendCook(uint32_t batches) {
    char id[16];
    std::snprintf(id, sizeof id, "%u", unsigned(m_dishIds[size_t(m_selected)]));
    GameSession().SendCookingBegin(uint8_t(m_kind));
    GameSession().SendCookingCook(uint8_t(m_kind), id, uint8_t(batches));
    GameSession().SendCookingEnd(uint8_t(m_kind));
}

void CCookBookWindow::SendForget() {
    char id[16];
    std::snprintf(id, sizeof id, "%u", unsigned(m_dishIds[size_t(m_selected)]));
    GameSession().SendCookingForget(uint8_t(m_kind), id);
    // Asked for after the forgetting, so that the new list can be without the recipe. Until that
    // list arrives the old one stays on the screen.
    GameSession().SendCookingRequest(uint8_t(m_kind));
}

bool CCookBookWindow::ProcessMessages() {
    CWeakRef self(this);
    while (CMsg* msg = GetPort()->Pop()) {
        const std::unique_ptr<CMsg> owned(msg);
        // Fetched again for each message, because handling the one before may have changed the
        // window's children.
        CCookingCountWindow* count = GetCountWindow();
        if (msg->m_eventId == MSG_COOKBOOK_LIST) {
            auto* list = ReadRecord<CWindowListMsg>(msg->m_pPayload.get());
            ReportIfUnread(msg->m_pPayload.get(), COOKBOOK_WINDOW_ID);
            // The count is handed on as a byte, so longer lists are cut at 255; without the limit
            // 300 entries would wrap to 44.
            if (list)
                SetRecipeList(list->m_kind, uint8_t(std::min<size_t>(list->m_values.size(), 255)),
                              list->m_values.data());
        } else if (msg->m_eventId == NUMBER_INPUT_OUTCOME) {
            CloseConfirmBox();
            if (count) count->Hide();
            const CCookRecipe* recipe = SelectedRecipe();
            // The number input only leads to the question about the price. The cost is widened to
            // 64 bits before it is multiplied: 100000000 for each of 50 batches makes 5000000000,
            // more than 32 bits hold.
            if (msg->m_senderId == 0 && msg->m_extra != 0 && count && recipe)
                AskConfirm(FormatTableText(GetTableText(COOKING_TEXT_TABLE, kCookAskRow),
                                           {uint64_t(recipe->GetCost()) * count->GetValue()}),
                           COOKBOOK_COOK_BOX);
        } else if (msg->m_eventId == MESSAGE_BOX_ANSWER) {
            CloseConfirmBox();
            if (count) count->Hide();
            // The selection may have been cleared while the answer was waiting in the port, and
            // both send methods use it as an index.
            if (msg->m_extra == 0 || m_selected < 0) continue;
            // The count input is hidden by now but still holds the number that the question was
            // asked about.
            if (msg->m_senderId == COOKBOOK_COOK_BOX && count)
                SendCook(count->GetValue());
            else if (msg->m_senderId == COOKBOOK_FORGET_BOX)
                SendForget();
        }
        // Handling a message may have destroyed the window, so this is checked before the port is
        // used again.
        if (!self) return true;
    }
    return true;
}

// ---- The use rule of recipe items ----

namespace {

class CCookingUseRule : public IItemClassUseRule {
public:
    // Item class 11 goes to the preparation check and any other class to the cooking check. On a
    // refusal, value carries the reason. Without a player or controller the answer is yes, with
    // value 0.
    bool CanUseItemClass(int itemClass, CItemObject* item, uint32_t& value) override {
        CChar* player = PlayerChar();
        CCharController* controller = player ? player->GetController() : nullptr;
        value = 0;
        if (!controller) return true;
        uint8_t reason = 0;
        const bool allowed = itemClass == 11 ? controller->CanLearnPreparationRecipe(item, reason)
                                             : controller->CanLearnCookingRecipe(item, reason);
        value = reason;
        return allowed;
    }
};

}  // namespace

IItemClassUseRule& CookingUseRule() {
    // Made on the first call and kept until the program ends, so the reference handed out can be
    // stored.
    static CCookingUseRule rule;
    return rule;
}
