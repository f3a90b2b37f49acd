// CEventSelectionWindow ("SelectionWin"): the question and answers of an
// event's selection, centred on the screen; the player picks one with the
// mouse. A team selection also shows which members have voted and closes
// 1,000 ms after it is settled.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "ui/base_window.h"

class CAniObject;
class CButton;
class CEventScript;
class CTeam;

inline constexpr char EVENT_SELECTION_WINDOW_NAME[] = "SelectionWin";
inline constexpr char EVENT_SELECTION_ANIMATION[] = "EventSelectionWindow";
inline constexpr int EVENT_SELECTION_ROWS = 20;
inline constexpr int32_t EVENT_ROW_WIDTH = 404;
inline constexpr int32_t EVENT_ROW_HEIGHT = 24;
inline constexpr int32_t EVENT_ROW_STEP = 30;
inline constexpr uint32_t EVENT_APPEAR_FRAMES = 30;
inline constexpr int EVENT_SELECTION_TYPES = 14;
inline constexpr char EVENT_SELECTION_ICON_FORMAT[] = "SELECTION_CHAR_ICON_%d";
// The team icons: 20 pixels apart, 25 above the title; the hop starts 1.5 s
// after opening and climbs a step every 100 ms, two passes.
inline constexpr int32_t EVENT_ICON_STEP = 20;
inline constexpr int32_t EVENT_ICON_RISE = 25;
inline constexpr uint32_t EVENT_HOP_DELAY_MS = 1500;
inline constexpr uint32_t EVENT_HOP_STEP_MS = 100;

class CEventSelectionWindow : public CBaseWindow {
public:
    struct SelectionRow {
        int32_t x = -1, y = -1;
        std::string text;
        uint8_t hover = 0;
        int16_t state = -1;  // -1 empty, 0 appearing, 1 shown, 3 vanishing
        uint32_t counter = 0;
        uint32_t value = 0;
    };

    CEventSelectionWindow();
    ~CEventSelectionWindow() override;

    bool Create() override;
    bool Release() override;
    bool Draw() override;
    bool Update() override;
    bool UpdateRect() override;
    bool OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    // Escape answers as the selection's time running out does: with its
    // default answer, so that the event goes on (the window covers the
    // screen, and no Escape would reach anything else while it waits).
    bool OnKeyDown(uint32_t key, CBaseWindow* control) override;

    bool BeginSelection(uint8_t titleMode, const char* title, uint32_t mask, uint8_t flag,
                        CEventScript* event, int32_t ownType);
    // Each member of the team whose type is in the mask names its icon (a
    // tooltip); BeginSelection does it with the player's own team.
    void NameMembers(const CTeam& team);
    // The answer position (0 the first) taken when the player puts the
    // question away with Escape.
    void SetDefaultAnswer(int32_t position) { m_defaultAnswer = position; }
    bool AddAnswer(const char* text);
    bool SetConditionalAnswer(int32_t n, const char* text);
    bool OpenSelection();
    bool CloseSelection();
    int32_t GetResult(uint32_t* value);
    void SetVotes(const int32_t votes[14]);
    void FinishVote();

    int32_t AnswerCount() const { return int32_t(m_answerCount); }
    const SelectionRow& GetRow(int i) const { return m_rows[i]; }
    bool IsTeamMode() const { return m_teamMode != 0; }
    // "(voted/members)" of a team selection.
    std::string VoteCountText() const;
    // The row (1-19) under a point among the shown ones, or -1.
    int32_t RowAt(int32_t x, int32_t y) const;
    // The icon button of a character type (0-13), or null.
    CButton* GetIcon(int32_t type) const;
    // How far the voted icons are raised now (0 when the hop is not running).
    int32_t HopRaise() const;

private:
    void LayoutRows();
    // The player's one choice: the row (1-19) and its value.
    void Choose(int32_t row);
    void ResetRows();
    void DrawRow(int index);
    // Places the icons of the mask's types (voted ones raised by the hop)
    // and shows them in team mode; hides them otherwise.
    void PlaceIcons();
    // A member of the type has chosen (-1 and -2: not yet).
    bool Voted(int type) const { return m_votes[type] != -1 && m_votes[type] != -2; }
    void StepHop();
    void DrawMembers();

    int16_t m_titleMode = 0;
    SelectionRow m_rows[EVENT_SELECTION_ROWS];
    uint32_t m_answerCount = 0;
    CEventScript* m_pEvent = nullptr;
    int32_t m_chosen = -1;
    uint32_t m_chosenValue = 0;
    int32_t m_defaultAnswer = 0;
    uint32_t m_mask = 0;
    uint8_t m_flag = 0;
    uint32_t m_teamMode = 0;
    int32_t m_votes[14] = {};
    uint32_t m_showFlags = 0;
    uint32_t m_openTime = 0;
    uint32_t m_closeDelay = 0;
    std::unique_ptr<CAniObject> m_frame;
    std::unique_ptr<CAniObject> m_marker;
    CWeakRef m_icons[EVENT_SELECTION_TYPES];
    // The placeholders of members who have not voted (motion 4 + type).
    std::unique_ptr<CAniObject> m_placeholders[EVENT_SELECTION_TYPES];
    uint8_t m_hopStep = 0;
    uint8_t m_hopPending = 0;
    uint8_t m_hopUp = 1;
    uint8_t m_hopPasses = 0;
    uint8_t m_hopRunning = 0;
    uint32_t m_hopTime = 0;
};
