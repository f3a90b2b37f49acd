// CGambamboWin ("GAMBAMBO_WIN"): gambambo, a game of stakes and a three-way
// choice between two players. The player's stake row is on the left, the
// opponent's on the right: up to five items and a money bet each. With
// something staked on both sides and Start pressed by both, an intro plays,
// each player picks one of three choices, and the server's result shows
// both choices for two seconds; then a draw is played again, and a win or
// a loss asks whether to play another round. The server decides everything
// (message 36, group 1); the window sends the player's actions (request
// 78, group 1). Made hidden by the message's handler on first use.
#pragma once
#include <cstdint>
#include <memory>

#include "core/base_object.h"
#include "ui/base_window.h"
#include "ui/items/item_targets.h"
#include "ui/message_box.h"

class CAniObject;
class CButton;
class CEditBox;
class CExchangeItemMsg;
class CItemIcon;

inline constexpr uint32_t GAMBAMBO_ANIMATION = 3554;
inline constexpr int GAMBAMBO_SLOTS = 5;
// The play-again question's box id (its kind id and the parameter of its answers).
inline constexpr uint32_t GAMBAMBO_REPLAY_BOX = 28;
inline constexpr uint32_t GAMBAMBO_RESULT_MS = 2000;
inline constexpr size_t GAMBAMBO_NAME_SIZE = 100;
inline constexpr char GAMBAMBO_UNKNOWN_PLAYER[] = "Unknown player";

enum GambamboState : uint32_t {
    GAMBAMBO_IDLE = 0,
    GAMBAMBO_STAKING = 1,
    GAMBAMBO_INTRO = 2,
    GAMBAMBO_CHOOSING = 3,
    GAMBAMBO_CHOSEN = 4,
    GAMBAMBO_RESULT = 5,
    GAMBAMBO_ASKING = 6,
};

class CGambamboWin : public CBaseWindow, public IItemGameTarget {
public:
    CGambamboWin();
    ~CGambamboWin() override;

    bool Create() override;
    bool Release() override;
    bool Hide() override;
    bool Draw() override;
    bool Update() override;
    bool ProcessMessages() override;
    bool OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool OnKeyDown(uint32_t key, CBaseWindow* control) override;
    bool SetPosition(int32_t x, int32_t y) override;
    // The body picture's size, or the window's own without one.
    bool UpdateRect() override;

    // ---- The server's operations ----
    void StartGame(uint32_t opponentId);
    // Side 0 the player, 1 the opponent; slots 0-4. A side, slot or result
    // out of range is no stake and no result: ignored.
    void SetSlotItem(uint8_t side, uint8_t slot, const CExchangeItemMsg& record);
    void ClearSlotItem(uint8_t side, uint8_t slot);
    void SetBet(uint8_t side, uint32_t amount);
    void SetConfirmed(uint8_t side);
    void ClearConfirmed(uint8_t side);
    void SetResult(uint8_t result);
    void CloseByServer();

    // ---- IItemGameTarget: an item dropped from the bag ----
    // The own row takes it while staking and not ready; colour class 4 never.
    bool CanDropItem(CItemIcon* item, int32_t x, int32_t y);
    bool AcceptsItem(CItemIcon* icon, int32_t x, int32_t y) override { return CanDropItem(icon, x, y); }
    void OnItemDrop(int32_t x, int32_t y, CItemIcon* icon, uint32_t count) override;

    // ---- The player's actions ----
    // Start: ready.
    void Confirm();
    // A right click in the own row: that stake asked back.
    void TakeBackItem(int32_t x, int32_t y);
    // A left click on a choice while choosing.
    void Choose(int32_t x, int32_t y);

    // ---- Read by tests ----
    uint32_t GetState() const { return m_state; }
    CItemIcon* GetSlot(int side, int slot) const;
    uint32_t GetBet(int side) const { return side == 0 || side == 1 ? m_bets[side] : 0; }
    bool IsReady(int side) const { return (side == 0 || side == 1) && m_ready[side] != 0; }
    uint8_t GetResult() const { return m_result; }
    uint32_t GetOwnChoice() const { return m_ownChoice; }
    uint32_t GetOpponentChoice() const { return m_opponentChoice; }
    bool IsOpponentChoiceShown() const { return m_opponentChoiceShown != 0; }
    const char* GetOpponentName() const { return m_opponentName; }
    CButton* GetStartButton() const;
    CButton* GetCloseButton() const;
    CEditBox* GetBetBox() const;
    // The play-again question while it is open.
    CMessageBox* GetReplayBox() const;

private:
    void CreateButtons();
    void ResetRound();
    // Shown when both sides have staked (an item or a bet); else drawn only.
    bool UpdateStartButton();
    void BeginIntro();
    void BeginChoosing();
    void ShowResult();
    void EndRound();
    void ClearStakes();
    void DeleteStakedItems();
    void OnBetChanged();
    void DrawChoices();
    void DrawSlots();
    // The slot of the row under the point: (side, slot), side -1 outside both rows.
    std::pair<int, int32_t> SlotAt(int32_t px, int32_t py) const;
    bool InOwnRow(int32_t px, int32_t py) const;

    uint32_t m_state = GAMBAMBO_IDLE;
    std::unique_ptr<CItemIcon> m_slots[2 * GAMBAMBO_SLOTS];
    uint32_t m_bets[2] = {};
    uint8_t m_ready[2] = {};
    CWeakRef m_close, m_start, m_betBox;
    std::unique_ptr<CAniObject> m_resultAni;
    std::unique_ptr<CAniObject> m_choiceAni[3];
    uint8_t m_ownChoiceShown = 0, m_opponentChoiceShown = 0;
    uint32_t m_ownChoice = 0, m_opponentChoice = 0;
    uint32_t m_resultTime = 0;
    char m_opponentName[GAMBAMBO_NAME_SIZE] = {};
    uint8_t m_result = 0;
    // The play-again question: this window's own, closed when it is answered
    // or the window hides (another window's box with its id is not touched).
    COwnQuestions m_replayQuestion;
};
