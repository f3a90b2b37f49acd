// The cooking windows. Book 1 is cooking, book 2 preparation.
//
// CCookingRecipeWindow ("COOKING_RECIPE_WINDOW"): made when a recipe item is
// used; shows the dish the item teaches with its description and the
// ingredients with their amounts, and on memorize and OK asks the server to
// learn it ([78][3][0][book][slot], then the book's list [78][3][2][book]).
//
// CCookBookWindow ("COOKING_COOKBOOK_WINDOW"): made when a cookbook item is
// used; the learned recipes the server lists (ordered by sort key, then dish
// name), the selected recipe's ingredients, its cost and the player's money;
// COOK asks for a number of batches in its CCookingCountWindow and, after a
// confirmation, sends begin, cook and end; FORGET asks, then forgets and asks
// for the list again.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/base_object.h"
#include "ui/base_window.h"
#include "ui/items/item_targets.h"
#include "ui/number_input_window.h"

class CCookRecipe;
class CItemIcon;
class IItemClassUseRule;
class CMessageBox;
class CScrollBar;
class CToolTipWindow;

inline constexpr char RECIPE_WINDOW_ID[] = "COOKING_RECIPE_WINDOW";
inline constexpr char COOKBOOK_WINDOW_ID[] = "COOKING_COOKBOOK_WINDOW";
inline constexpr char COOKING_COUNT_WINDOW_ID[] = "COOKING_NUMBER_EDIT_CONTROL";
inline constexpr int COOKING_TEXT_TABLE = 14;
inline constexpr int32_t COOKING_NAME_BYTES = 22;
// Kind ids of the cookbook's questions.
inline constexpr uint32_t COOKBOOK_COOK_BOX = 1, COOKBOOK_FORGET_BOX = 2;
inline constexpr uint32_t COOKBOOK_MAX_BATCHES = 16;

// The item line of the cooking windows: the icon at (x, y), then the name
// (22 bytes, less the " x amount" suffix when the amount is not 0) cut with
// "..." and centred on x + 84; hovered and cut, the whole line shows in the
// tooltip at (x + 84, y - 7) instead.
void FormatIngredientText(CItemIcon* item, uint16_t amount, int32_t x, int32_t y, bool hovered,
                          CToolTipWindow* tip);

// An item line's owned copies.
struct CookingItemList {
    std::vector<std::unique_ptr<CItemIcon>> items;
    std::vector<uint16_t> amounts;
    void Clear();
    // The recipe's ingredients, each a copy of its own.
    void TakeIngredients(const CCookRecipe& recipe);
};

// What both windows share: the buttons' look-up, the item information box,
// the confirmation box and the tooltip of the item lines.
class CCookingWindowBase : public CBaseWindow, public ICookingWindow {
public:
    CCookingWindowBase();
    ~CCookingWindowBase() override;
    int32_t GetBookKind() const { return m_kind; }
    CBaseWindow* GetControl(const char* name) const;
    CMessageBox* GetInfoBox() const;
    CMessageBox* GetConfirmBox() const;
    bool OnKeyDown(uint32_t key, CBaseWindow* control) override;
    // Closes the window (once).
    bool Hide() override;

protected:
    // The window's picture and the tooltip.
    void CreateFrame(const char* name, const char* animation);
    // The item information box, hidden, a child of the window.
    void CreateInfoBox();
    void CloseConfirmBox();
    // A new OK/Cancel question telling this window, of the kind id.
    void AskConfirm(const std::string& text, uint32_t kindId);
    // The info box for the item (beside the window at the mouse's height),
    // or hidden for none.
    void ShowItemInfo(CItemIcon* item, int32_t mouseY);
    void CloseSelf();
    CScrollBar* Bar(const CWeakRef& ref) const;
    int32_t BarPosition(const CWeakRef& ref) const;

    int32_t m_kind = 1;
    CWeakRef m_infoBox;
    CWeakRef m_confirmBox;
    std::unique_ptr<CToolTipWindow> m_tip;
};

class CCookingRecipeWindow : public CCookingWindowBase, public IItemIconTarget {
public:
    CCookingRecipeWindow();
    ~CCookingRecipeWindow() override;

    void CreateForKind(int32_t bookKind) override;
    bool Create() override;
    bool Release() override;
    // Shown, it holds the item locks of the bag, quick-slot and equipment
    // windows; hidden, it lets them go.
    bool Show() override;
    bool Hide() override;
    bool Draw() override;
    bool ProcessMessages() override;
    bool OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool SetPosition(int32_t x, int32_t y) override;

    // Checks the item and shows its recipe, or closes the window.
    void SetRecipeItem(CItemIcon* item);
    void DropIcon(CItemIcon* icon, int32_t, int32_t) override { SetRecipeItem(icon); }

    // ---- Read by tests ----
    bool IsRecipeShown() const { return m_shown != 0; }
    CItemIcon* GetDish() const { return m_dish.get(); }
    const CookingItemList& GetIngredients() const { return m_ingredients; }
    // The item under the point (relative to the window), or null.
    CItemIcon* ItemAt(int32_t x, int32_t y) const;

private:
    // The bag slot of the recipe item to learn from: the item used while it
    // still lies in its slot, else another of its kind in the bag; -1 when
    // the bag holds none any more.
    int32_t RecipeSlot() const;

    uint8_t m_shown = 0;
    CWeakRef m_recipeItem;
    uint32_t m_recipeItemId = 0;
    std::unique_ptr<CItemIcon> m_dish;
    CookingItemList m_ingredients;
    CWeakRef m_descBar, m_ingredientBar;
};

class CCookingCountWindow : public CNumberInputWindow {
public:
    CCookingCountWindow();
    bool Create() override;
    bool Release() override { return CNumberInputWindow::Release(); }
    bool OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool SetPosition(int32_t x, int32_t y) override;
    CBaseWindow* GetCancelButton() const { return m_cancel.GetAs<CBaseWindow>(); }
    CBaseWindow* GetMaximizeButton() const { return m_maximize.GetAs<CBaseWindow>(); }

private:
    // Its own picture and name, and the cancel and maximize buttons.
    void AddCookingParts();

    CWeakRef m_cancel, m_maximize;
};

class CCookBookWindow : public CCookingWindowBase {
public:
    CCookBookWindow();
    ~CCookBookWindow() override;

    void CreateForKind(int32_t bookKind) override;
    bool Create() override;
    bool Release() override;
    bool Draw() override;
    bool ProcessMessages() override;
    bool OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool SetPosition(int32_t x, int32_t y) override;

    // The server's list of learned dishes of the book.
    void SetRecipeList(uint8_t kind, uint8_t count, const uint32_t* ids);
    void SelectRecipe(int32_t index);
    // How many batches the player's items allow (0 without a player).
    uint32_t GetMaxCookCount() const;

    // ---- Read by tests ----
    int32_t GetSelected() const { return m_selected; }
    int32_t GetRecipeCount() const { return int32_t(m_dishIds.size()); }
    CItemIcon* GetDishAt(int32_t index) const;
    CCookingCountWindow* GetCountWindow() const { return m_count.GetAs<CCookingCountWindow>(); }
    CScrollBar* GetListBar() const { return Bar(m_listBar); }
    CScrollBar* GetIngredientBar() const { return Bar(m_ingredientBar); }
    // (0: a recipe row, 1: an ingredient row; index) under the point
    // relative to the window, or index -1.
    std::pair<int, int32_t> RowAt(int32_t x, int32_t y) const;

private:
    CItemIcon* ItemAt(int32_t x, int32_t y) const;
    void SendCook(uint32_t count);
    void SendForget();

    // The listed recipes by their dishes, looked up when read: the recipe
    // manager may read its table anew (entering a field) while the book is open.
    const CCookRecipe* RecipeAt(int32_t index) const;
    const CCookRecipe* SelectedRecipe() const { return RecipeAt(m_selected); }

    std::vector<uint32_t> m_dishIds;
    std::vector<std::unique_ptr<CItemIcon>> m_dishes;
    int32_t m_selected = -1;
    CookingItemList m_ingredients;
    CWeakRef m_count;
    CWeakRef m_listBar, m_ingredientBar;
};

// The player's test of recipe items (classes 10 and 11): the controller's
// learning check of the matching book.
IItemClassUseRule& CookingUseRule();
