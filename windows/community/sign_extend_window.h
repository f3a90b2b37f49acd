// CStoreInterfaceWindowEXT ("SignExtendWin", image "StoreInterfaceWindowEXT"):
// the popup over another player's sign. It shows the sign, the player's
// portrait and name, the whole text as a tip over its title, and four rows:
// a one-to-one chat, an item exchange, a team invitation and a buddy request.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "ui/base_window.h"
#include "ui/char_portraits.h"

class CAniObject;
class CChar;
class CToolTipWindow;

inline constexpr char SIGN_EXTEND_WINDOW_NAME[] = "SignExtendWin";
inline constexpr char SIGN_EXTEND_IMAGE[] = "StoreInterfaceWindowEXT";
inline constexpr int32_t SIGN_EXTEND_ROWS = 4;

class CStoreInterfaceWindowEXT : public CBaseWindow {
public:
    CStoreInterfaceWindowEXT();
    ~CStoreInterfaceWindowEXT() override;

    bool Create() override;
    bool Release() override;
    bool Draw() override;
    bool Update() override;
    bool OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool SetActive(bool active, bool keepOrder) override;
    bool SetPosition(int32_t x, int32_t y) override;

    // Opens over the character's sign (not the player's own): the short
    // text as the title, the whole text (over 20 bytes) as the title's tip,
    // the portrait of the character's type.
    void ShowSign(CChar* character, const char* title, const char* text);
    // The row whose band holds the point, -1 for none.
    int32_t HitTestLine(int32_t x, int32_t y) const;
    // Runs the row's action and closes; false (the popup stays) for no row,
    // no target, or a target gone from the field for the exchange and the
    // buddy request.
    bool DoRowAction(int32_t row);

    int32_t GetHoverRow() const { return m_hoverRow; }
    uint32_t GetTargetId() const { return m_targetId; }
    const std::string& GetTargetName() const { return m_targetName; }
    const std::string& GetSignText() const { return m_signText; }
    const char* GetToolTipText() const;
    // The owner's type (the portrait shown), -1 for none.
    int32_t GetPortraitIndex() const { return m_portraitIndex; }
    // The portrait drawn for the owner, null for none.
    CAniObject* GetPortrait() const { return CharTypePortrait(m_portraits, m_portraitIndex); }

private:
    CChar* Target() const;
    void Close();
    // The owner's portrait and name beside it, once the owner's type is known.
    void DrawPortrait();

    int32_t m_hoverRow = -1;
    int32_t m_portraitIndex = -1;
    uint32_t m_targetId = 0;
    std::string m_targetName;
    std::string m_title;
    std::string m_signText;
    std::unique_ptr<CAniObject> m_rowImage;
    std::unique_ptr<CToolTipWindow> m_toolTip;
    CharTypePortraits m_portraits;
};
