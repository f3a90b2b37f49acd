// CCharSignWindow ("CHAR_SIGNWIN"): the sign a character carries, a board
// (animation 171) over its head with the text. Every character has one; it
// is hidden while the character has no sign. A player's sign opens the sign
// popup ("SignExtendWin") on a right click; an NPC's sign (its resource id as
// the sign id) opens the NPC's shop on a left click. The option window's two
// switches hide players' and NPCs' signs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "graphics/text_renderer.h"
#include "ui/base_window.h"
#include "world/chars/hud_windows.h"

class CAniObject;

inline constexpr uint32_t SIGN_BOARD_ANIMATION = 171;
inline constexpr size_t SIGN_TEXT_MAX = 100;
inline constexpr size_t SIGN_SHORT_MAX = 20;

class CCharSignWindow : public CBaseWindow, public ICharSignView {
public:
    CCharSignWindow();
    ~CCharSignWindow() override;

    bool Create() override;
    bool Release() override;
    bool Hide() override;
    bool Draw() override;
    bool Update() override;
    bool UpdateRect() override;
    bool OnMouseDown(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool IsVisibleInTree() override;
    // The point is the character's sprite: x and its top.
    bool SetPosition(int32_t x, int32_t y) override;

    void SetSign(uint32_t signId, const char* text, bool expanded) override;
    void SetOwner(CChar* owner) override;
    void SetLayer(int32_t layer) override;
    void SetSignKind(int32_t kind) override;
    bool UpdateHover() override;
    // Whether the sign takes the pointer at the point: shown there, counted
    // (or the player's own), no window standing over it.
    bool HoveredAt(int32_t x, int32_t y);
    void ClearHover() override { m_hovered = m_pointable = false; }

    CChar* GetOwner() const;
    bool IsNpcSign() const;
    // The sign is shown by the option window's switch for its kind.
    bool Counts() const;
    bool IsHovered() const { return m_hovered; }
    // The large board with the whole text.
    bool IsLarge() const;
    const char* GetShortText() const { return m_shortText; }
    const char* GetFullText() const { return m_fullText; }
    uint32_t GetTextColour() const { return m_textColour; }
    CAniObject* GetBoard() const { return m_board.get(); }

private:
    // The board's size as it stands (its direction, motion and frame).
    void MeasureBoard();

    char m_fullText[SIGN_TEXT_MAX + 1] = {};
    char m_shortText[SIGN_SHORT_MAX + 1] = {};
    bool m_expanded = false;
    bool m_hovered = false;
    // The character's update asked for the hover this frame (no event has
    // the field, the sign is not put away): a press may take it where it lands.
    bool m_pointable = false;
    uint32_t m_signId = 0;
    CWeakRef m_owner;
    std::unique_ptr<CAniObject> m_board;
    int32_t m_signKind = -1;
    int32_t m_boardWidth = 0, m_boardHeight = 0;
    uint32_t m_textColour = 0;
    // The text's layout, kept from one frame's draw to the next.
    CTextRun m_textRun;
};
