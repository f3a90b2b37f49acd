/*
 * Shows the player character's level, stats, gauges, money and face in a movable panel, and turns
 * clicks on its buttons into level-up and stat-point requests. Update steps the ticker, sets which
 * buttons can be pressed and puts hover help on the cursor; Draw then reads the same player data
 * afresh, so a changed value appears without any notification. The cost table links the two:
 * CostRow finds the character's block of rows, GetPointCost prices a stat from it, and CanRaise
 * compares that price with the free points. The ticker is a small state machine over a list of
 * lines, and changing the list or hiding the window restarts it.
 */
#include "windows/play/char_info_window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "core/util.h"
#include "data/data_table.h"
#include "data/skill_table_mgr.h"
#include "data/text_tables.h"
#include "net/game_session.h"
#include "platform/clock.h"
#include "ui/button.h"
#include "ui/ui_services.h"
#include "ui/window_mgr.h"
#include "windows/play/play_windows.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"

namespace {

constexpr int kCharInfoTipTable = 14, kLevelUpTip = 143, kStatsHelpTip = 435, kCostHelpTip = 436,
              kTickerHelpTip = 437;
// The help table keeps the stat texts at row k itself and the eight class value texts from row 13
// on, so 13 to 20.
constexpr int kHelpColumn = 1, kClassHelpFirst = 13;
constexpr uint8_t kCharInfoLevelUpMotion = 2, kPointUpMotion = 3;
// Offsets are from the window's top left corner; SetPosition adds m_x and m_y.
constexpr int32_t kCharInfoTitleX = 317, kCharInfoTitleY = 4, kLevelUpX = 294, kLevelUpY = 37,
                  kPointUpX = 113, kPointUpY = 166;
// Stat line k and its cost stand at y 167 + 15k, and the gauge block starts at the same height.
// UpdateHelp repeats this layout in plain numbers, so moving the lines means changing its ranges
// too.
constexpr int32_t kLineStep = 15, kStatX = 76, kGaugeX = 276, kLineY = 167, kCostX = 145;
constexpr int32_t kTickerX = 256, kTickerY = 258;
// The face stands centred on x + 35, in the blank box at the top left.
constexpr int32_t kPortraitX = 35, kPortraitY = 22, kPortraitHalfWidth = 28, kPortraitHeight = 76;
// Colours carry red in the low byte: 255 is pure red, and 65535 adds full green to make yellow.
constexpr uint32_t kCharInfoYellow = 65535, kRed = 255, kColourZero = ITEM_TEXT_RED;
constexpr uint32_t kCharResourceBase = 2000000, kCharTypes = 14;
// Cost table columns.
constexpr int kCostId = 0, kCostLevelDivisor = 3, kCostDivisor = 4, kCostAddend = 6;
// The gauges: value, maximum, maximum without bonuses (-1: the maximum), cap.
constexpr int kCharInfoGauges[4][4] = {
    {VALUE_ENERGY, VALUE_ENERGY_MAX, VALUE_BASE_MAXIMA, 30000},
    {VALUE_SECOND_GAUGE, VALUE_SECOND_GAUGE_MAX, VALUE_BASE_MAXIMA + 1, 9999},
    {VALUE_FOURTH_GAUGE, VALUE_FIFTH_GAUGE, VALUE_BASE_MAXIMA + 2, 99999},
    {VALUE_LOAD, VALUE_LOAD_MAX, -1, 99999}};

// The format must hold exactly one %lld, because the value is passed as long long. The longest
// 64-bit number with brackets and sign still fits the 32 bytes.
std::string Number(const char* format, int64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, format, static_cast<long long>(value));
    return text;
}

// "(+d)" or "(d)" in yellow above 0, red otherwise; nothing for 0.
void AddDifference(std::vector<StatLinePiece>& pieces, int64_t d) {
    if (d == 0) return;
    // A negative number brings its own minus sign, so -3 becomes "(-3)" and only the positive form
    // needs a written plus.
    pieces.push_back({Number(d > 0 ? "(+%lld)" : "(%lld)", d), d >= 1 ? kCharInfoYellow : kRed});
}

// Marks the two ends of a range: with a cap of 30000, both 0 and 30000 get the special colour
// while 29999 stays white.
uint32_t CappedColour(uint32_t value, uint32_t cap) {
    return value == cap || value == 0 ? kColourZero : ITEM_TEXT_WHITE;
}

}  // namespace

// Builds one line as coloured pieces to be drawn side by side. Numbers below CHAR_INFO_STATS are
// stats, 7 to 10 gauges, 11 money and 12 free points; any other k gives an empty list, which draws
// nothing. A stat of 30 with base 25 yields "30" in white and "(+5)" in yellow.
std::vector<StatLinePiece> StatLinePieces(const CCharData& data, int32_t k) {
    std::vector<StatLinePiece> pieces;
    const uint32_t* v = data.m_values;
    if (k >= 0 && k < CHAR_INFO_STATS) {
        const uint16_t current = uint16_t(v[VALUE_ATTRIBUTES + k]);
        const int32_t base = int32_t(v[VALUE_BASE_STATS + k]);
        pieces.push_back(
            {Number("%lld", current), current == 0 || current == 255 ? kColourZero : ITEM_TEXT_WHITE});
        // The subtraction is done in 64 bits, so no pair of values can overflow it.
        AddDifference(pieces, int64_t(current) - base);
    } else if (k >= 7 && k <= 10) {
        const int* g = kCharInfoGauges[k - 7];
        const uint32_t value = v[g[0]], maximum = v[g[1]];
        // A gauge without a base column takes its own maximum as base, so the difference is 0 and
        // AddDifference adds no piece.
        const int64_t base = g[2] < 0 ? int64_t(maximum) : int64_t(int32_t(v[g[2]]));
        const uint32_t cap = uint32_t(g[3]);
        pieces.push_back({Number("%lld", value), CappedColour(value, cap)});
        pieces.push_back({Number("/%lld", maximum), CappedColour(maximum, cap)});
        AddDifference(pieces, int64_t(maximum) - base);
    } else if (k == 11) {
        pieces.push_back({FormatNumberWithCommas(v[VALUE_MONEY]), ITEM_TEXT_WHITE});
    } else if (k == 12) {
        pieces.push_back({Number("%lld", uint16_t(v[VALUE_STAT_POINTS])), ITEM_TEXT_WHITE});
    }
    return pieces;
}

// The qualified call spells out that this class's own Create runs here, since virtual dispatch
// reaches no further derived class during construction.
CCharInfoWindow::CCharInfoWindow() {
    CCharInfoWindow::Create();
}

CCharInfoWindow::~CCharInfoWindow() {
    CCharInfoWindow::Release();
}

bool CCharInfoWindow::Create() {
    CBaseWindow::Create();
    const uint32_t image = CreatePanelWindow(this, HUD_WINDOW_NAMES[HUD_CHAR_INFO], CHAR_INFO_PICTURE_NAME);
    m_title.Make(this, "CHAR_INFO_WND_");
    m_levelUp = MakeTipButton(this, "CHAR_INFO_WND_LVUP_BUTTON", image, kCharInfoLevelUpMotion, kLevelUpTip);
    for (int32_t k = 0; k < CHAR_INFO_STATS; ++k) {
        m_pointUp[k] = MakeChildButton("POINT_UP_BUTTON", this, image, kPointUpMotion);
        // The kind id stores the stat's index on its button; all these buttons share one name.
        if (m_pointUp[k]) m_pointUp[k]->SetKindId(uint32_t(k));
    }
    m_costs = std::make_unique<CDataTable>();
    // A table that fails to load is dropped, so a null pointer stands for "no table". Without
    // costs, GetPointCost gives 0 and CanRaise asks only for a free point; without help, the row
    // texts stay away.
    if (!m_costs->LoadDataTable(CHAR_INFO_COST_TABLE)) m_costs.reset();
    m_help = std::make_unique<CDataTable>();
    if (!m_help->LoadDataTable(CHAR_INFO_HELP_TABLE)) m_help.reset();
    // Both cache fields are cleared together. A kept kind would make CostRow return a row found in
    // the previous table; -1 can't match a real kind, which is 0 to 13.
    m_costRow = m_costKind = -1;
    m_ticker.clear();
    m_tickerLength = 0;
    RestartTicker();
    // Comes after the title and buttons are made, because this call also places them.
    SetPosition(0, 0);
    return true;
}

bool CCharInfoWindow::Release() {
    m_costs.reset();
    m_help.reset();
    return CBaseWindow::Release();
}

bool CCharInfoWindow::UpdateRect() {
    if (m_pAniObject) return CBaseWindow::UpdateRect();
    // Without a picture object the rectangle comes from the fixed panel size.
    m_rect = WindowRect{m_x, m_y, m_x + CHAR_INFO_WIDTH, m_y + CHAR_INFO_HEIGHT};
    return true;
}

bool CCharInfoWindow::SetPosition(int32_t x, int32_t y) {
    CBaseWindow::SetPosition(x, y);
    // The title and buttons hold screen positions of their own, so they must be placed again on
    // every move. The third point button, k = 2, lands at y + 166 + 30.
    m_title.Place(m_x + kCharInfoTitleX, m_y + kCharInfoTitleY);
    if (m_levelUp) m_levelUp->SetPosition(m_x + kLevelUpX, m_y + kLevelUpY);
    for (int32_t k = 0; k < CHAR_INFO_STATS; ++k)
        if (m_pointUp[k]) m_pointUp[k]->SetPosition(m_x + kPointUpX, m_y + kPointUpY + kLineStep * k);
    return true;
}

bool CCharInfoWindow::SetStateValue(int32_t value) {
    m_title.ShowForMode(this, value);
    return CBaseWindow::SetStateValue(value);
}

bool CCharInfoWindow::Hide() {
    CBaseWindow::Hide();
    // A hidden window goes back to the docked state, and the ticker will begin again at its first
    // line.
    SetStateValue(WINDOW_STATE_DOCKED);
    RestartTicker();
    return true;
}

// ---- Costs ----

int32_t CCharInfoWindow::CostRow() {
    CChar* player = PlayerChar();
    if (!player || !m_costs) return -1;
    // Resource ids repeat their type every 14: 2000017 is 17 above the base, which leaves kind 3,
    // and the search below looks for id 2000003.
    const int32_t kind = int32_t((player->GetResourceId() - kCharResourceBase) % kCharTypes);
    // The row is searched once per kind. A failed search is remembered as well, so -1 is returned
    // until the kind changes.
    if (kind == m_costKind) return m_costRow;
    m_costKind = kind;
    m_costRow = -1;
    for (int32_t row = 0; row < m_costs->GetRowCount(); ++row)
        if (m_costs->GetInt(kCostId, row) == kCharResourceBase + uint32_t(kind)) {
            // The first match starts a block with one row per stat, in the order of k;
            // GetPointCost and CanRaise add k to it.
            m_costRow = row;
            break;
        }
    return m_costRow;
}

// The cost grows with level and unboosted stat, and is 0 when it can't be worked out. For example,
// level 55, level divisor 10, base 24, divisor 5 and addend 1 give (5.5 + 24) / 5 = 5.9, cut to 5,
// plus 1, so 6 points.
uint32_t CCharInfoWindow::GetPointCost(int32_t k) {
    CCharData* data = PlayerData();
    const int32_t first = CostRow();
    if (!data || first < 0 || k < 0 || k >= CHAR_INFO_STATS) return 0;
    const int32_t row = first + k;
    // Held as doubles so that level / divisor keeps its fraction until the first trunc; integer
    // division would lose it earlier.
    const double levelDivisor = m_costs->GetInt(kCostLevelDivisor, row);
    const double divisor = m_costs->GetInt(kCostDivisor, row);
    // A divisor of 0 makes no cost (and no button).
    if (levelDivisor == 0 || divisor == 0) return 0;
    const double level = int32_t(data->m_values[VALUE_LEVEL]);
    const double base = int32_t(data->m_values[VALUE_BASE_STATS + k]);
    const double cost =
        std::trunc(std::trunc((level / levelDivisor + base) / divisor) + m_costs->GetInt(kCostAddend, row));
    // The cost is limited before the cast, since converting a double outside the uint32_t range is
    // undefined.
    return cost > 0 ? uint32_t(std::min(cost, 4294967295.0)) : 0;
}

// k must be a valid stat index, as it is added to the row unchecked.
bool CCharInfoWindow::CanRaise(int32_t k) {
    CCharData* data = PlayerData();
    if (!data) return false;
    const uint32_t points = uint16_t(data->m_values[VALUE_STAT_POINTS]);
    const int32_t first = CostRow();
    if (first < 0) return points > 0;
    // Zero divisors need their own test: GetPointCost answers 0 for them, and a comparison with 0
    // would let the stat be raised.
    if (m_costs->GetInt(kCostLevelDivisor, first + k) == 0 || m_costs->GetInt(kCostDivisor, first + k) == 0)
        return false;
    return points >= GetPointCost(k);
}

// ---- The ticker ----

void CCharInfoWindow::RestartTicker() {
    // The hold time starts anew and both line indices return to 0, so none of them outlives the
    // list it was chosen from.
    m_lineStart = plat::timeGetTime();
    m_shownLine = 0;
    m_nextLine = 0;
    m_switching = 0;
    m_switchStart = 0;
}

void CCharInfoWindow::AddTickerLine(const char* text) {
    if (!text || m_ticker.size() >= CHAR_INFO_TICKER_LINES) return;
    // Compares by content, so a text stands in the ticker once and a single removal takes it out.
    if (std::find(m_ticker.begin(), m_ticker.end(), text) != m_ticker.end()) return;
    m_ticker.emplace_back(text);
    // Two characters are added per line; RemoveTickerLine must subtract the same amount to keep
    // the total in step.
    m_tickerLength += m_ticker.back().size() + 2;
    RestartTicker();
}

void CCharInfoWindow::RemoveTickerLine(const char* text) {
    if (!text) return;
    auto it = std::find(m_ticker.begin(), m_ticker.end(), text);
    if (it == m_ticker.end()) return;
    // Read before the erase, which invalidates the iterator.
    m_tickerLength -= it->size() + 2;
    m_ticker.erase(it);
    RestartTicker();
}

void CCharInfoWindow::RefreshSkillEntry(uint32_t statusId) {
    if (const char* name = g_pSkillTableMgr ? g_pSkillTableMgr->GetName(SkillIdToRow(statusId)) : nullptr)
        AddTickerLine(name);
}

void CCharInfoWindow::RemoveSkillEntry(uint32_t statusId) {
    if (const char* name = g_pSkillTableMgr ? g_pSkillTableMgr->GetName(SkillIdToRow(statusId)) : nullptr)
        RemoveTickerLine(name);
}

// Alternates between holding a line and switching to the next. The unsigned time differences stay
// right when the millisecond clock wraps past zero.
void CCharInfoWindow::StepTicker() {
    const uint32_t now = plat::timeGetTime();
    if (m_ticker.size() < 2) {
        m_shownLine = 0;
        return;
    }
    if (!m_switching && now - m_lineStart >= CHAR_INFO_TICKER_HOLD_MS) {
        m_switching = 1;
        m_switchStart = now;
        // The remainder leads from the last line back to the first: with three lines, 2 is
        // followed by 0.
        m_nextLine = (m_shownLine + 1) % int32_t(m_ticker.size());
    }
    if (m_switching && now - m_switchStart >= CHAR_INFO_TICKER_SWITCH_MS) {
        m_switching = 0;
        m_shownLine = m_nextLine;
        // The hold counts from the end of the switch, so a line gets its full time at rest.
        m_lineStart = now;
    }
}

// ---- The frame ----

bool CCharInfoWindow::Update() {
    // The base update may destroy this window; the weak reference shows that before any member is
    // touched.
    CWeakRef self(this);
    CBaseWindow::Update();
    if (!self) return true;
    StepTicker();
    CCharData* data = PlayerData();
    if (!data) return true;
    if (m_levelUp) {
        if (data->m_values[VALUE_LEVEL_UP]) {
            m_levelUp->Show();
        } else {
            m_levelUp->Hide();
            m_levelUp->SetDrawOn(true);  // drawn without input
        }
    }
    for (int32_t k = 0; k < CHAR_INFO_STATS; ++k) ShowControl(m_pointUp[k], CanRaise(k));
    UpdateHelp();
    return true;
}

void CCharInfoWindow::UpdateHelp() {
    ICursorObject* cursor = WindowCursor();
    // The ranges below are relative to the window. Where several match, the later one replaces the
    // earlier text.
    const int32_t mx = WindowMouseX() - m_x, my = WindowMouseY() - m_y;
    UpdateRect();
    if (!cursor || !HitTest(WindowMouseX(), WindowMouseY())) return;
    const char* help = nullptr;
    auto helpRow = [this](int32_t row) { return m_help ? m_help->GetText(kHelpColumn, row) : nullptr; };
    // A stat's help row comes from its 15-pixel band: y 200 gives 35 / 15 = 2. The band reaches
    // below the last stat, hence the check against CHAR_INFO_STATS.
    if (my >= 165 && my <= 268) {
        if (mx >= 45 && mx <= 110) help = GetTableText(kCharInfoTipTable, kStatsHelpTip);
        if (mx >= 129 && mx <= 161) help = GetTableText(kCharInfoTipTable, kCostHelpTip);
        if (mx >= 10 && mx <= 40 && (my - 165) / kLineStep < CHAR_INFO_STATS)
            help = helpRow((my - 165) / kLineStep);
    }
    if (my >= 256 && my <= 272 && mx >= 172 && mx <= 335)
        help = GetTableText(kCharInfoTipTable, kTickerHelpTip);
    // The eight class values, in two columns from y + 23, about 12.5 apart.
    if (my >= 23 && my < 23 + 8 * 12 + 6 && ((mx >= 92 && mx <= 128) || (mx >= 131 && mx <= 167))) {
        // Multiplying by 2 / 25 divides by 12.5 in whole numbers: y 60 gives 74 / 25 = 2, help row
        // 15. The last two pixels, y 123 and 124, would give 8 and are held at 7.
        const int32_t n = std::min((my - 23) * 2 / 25, 7);
        help = helpRow(kClassHelpFirst + n);
    }
    if (help && *help) cursor->SetText(help, ITEM_TEXT_WHITE);
}

// ---- Drawing ----

void CCharInfoWindow::DrawStatLine(int32_t k, int32_t x, int32_t y) {
    CCharData* data = PlayerData();
    if (!data) return;
    const std::vector<StatLinePiece> pieces = StatLinePieces(*data, k);
    size_t width = 0;
    for (const StatLinePiece& piece : pieces) width += piece.text.size();
    // Text is laid out at 6 pixels a character, so half of that per character centres the line on
    // x. "30" with "(+5)" is 6 characters: it starts at x - 18, and the second piece at x - 6.
    int32_t at = x - 3 * int32_t(width);
    for (const StatLinePiece& piece : pieces) {
        DrawItemText(at, y, piece.text, piece.colour);
        at += 6 * int32_t(piece.text.size());
    }
}

void CCharInfoWindow::DrawClassValues() {
    // Two columns, the left one a little higher than the right.
    static constexpr int32_t kPlaces[8][2] = {{109, 27}, {148, 39}, {109, 51},  {148, 63},
                                              {109, 76}, {148, 89}, {109, 102}, {148, 114}};
    // The cast gives null both for no player and for a character of another class, so one test
    // covers both.
    auto* player = dynamic_cast<CPlayerChar*>(PlayerChar());
    if (!player) return;
    for (int k = 0; k < 8; ++k) {
        const std::string value = Number("%lld", player->GetClassValue(k));
        DrawItemText(m_x + kPlaces[k][0], m_y + kPlaces[k][1], value, ITEM_TEXT_WHITE);
    }
}

void CCharInfoWindow::DrawPortrait() {
    auto* player = dynamic_cast<CPlayerChar*>(PlayerChar());
    const uint32_t face = player ? player->GetFaceAniId() : 0;
    // The picture is made again only when the face id changes. The id is stored first, so an image
    // that could not be made is not retried every frame.
    if (face != m_portraitAni) {
        m_portraitAni = face;
        m_portrait = face ? MakeWindowImage(face, 0, 2) : nullptr;
    }
    if (!m_portrait) return;
    // The face centred on x + 35, an eighth of the picture above the box's
    // top, cut to the box it stands in.
    m_portrait->SetScreenPosition(0, 0, 0);
    // Measured at position 0, the bounds are offsets from the picture's own origin. With left -40,
    // right 40, top -120 and bottom 0, the origin goes to x + 35, y + 127; the top then lies at y
    // + 7, 15 pixels above the box, and is clipped.
    const AniRect r = m_portrait->GetBounds(false, false);
    m_portrait->m_clipOn = 1;
    m_portrait->m_clip = AniRect{m_x + kPortraitX - kPortraitHalfWidth, m_y + kPortraitY,
                                 m_x + kPortraitX + kPortraitHalfWidth, m_y + kPortraitY + kPortraitHeight};
    DrawImageAt(m_portrait.get(), m_x + kPortraitX - (r.left + r.right) / 2,
                m_y + kPortraitY - r.top - (r.bottom - r.top) / 8);
}

bool CCharInfoWindow::Draw() {
    CWeakRef self(this);
    CBaseWindow::Draw();
    if (!self) return true;
    CChar* player = PlayerChar();
    CCharData* data = PlayerData();
    if (!player || !data) return true;
    const uint32_t* v = data->m_values;
    std::string line = Number("%lld", int32_t(v[VALUE_LEVEL]));
    DrawItemText(CentredX(m_x + 223, line), m_y + 38, line, ITEM_TEXT_WHITE);
    line = player->m_info;
    DrawItemText(CentredX(m_x + 269, line), m_y + 57, line, ITEM_TEXT_WHITE);
    line = player->m_info2;
    DrawItemText(CentredX(m_x + 269, line), m_y + 76, line, ITEM_TEXT_WHITE);
    const int32_t counterRight[3] = {123, 229, 334};
    for (int i = 0; i < 3; ++i) {
        line = Number("%lld", v[VALUE_COUNTERS + i]);
        // Right-aligned at 6 pixels a character: "1234" against 123 starts at 99.
        DrawItemText(m_x + counterRight[i] - 6 * int32_t(line.size()), m_y + 134, line, ITEM_TEXT_WHITE);
    }
    for (int32_t k = 0; k < CHAR_INFO_STATS; ++k) {
        DrawStatLine(k, m_x + kStatX, m_y + kLineY + kLineStep * k);
        line = Number("%lld", GetPointCost(k));
        DrawItemText(CentredX(m_x + kCostX, line), m_y + kLineY + kLineStep * k, line, ITEM_TEXT_WHITE);
    }
    for (int32_t k = 7; k <= 12; ++k) DrawStatLine(k, m_x + kGaugeX, m_y + kLineY + kLineStep * (k - 7));
    DrawClassValues();
    DrawPortrait();
    if (!m_ticker.empty()) {
        const std::string& shown =
            m_ticker[size_t(std::min<int32_t>(m_shownLine, int32_t(m_ticker.size()) - 1))];
        // The switch slides the next line up over half a second.
        int32_t lift = 0;
        // Lift runs from 0 to 12 pixels over the switch. Halfway it is 6, with the old line at y +
        // 252 and the next at y + 264.
        if (m_switching)
            lift = int32_t((plat::timeGetTime() - m_switchStart) * 12 / CHAR_INFO_TICKER_SWITCH_MS);
        // Time may have passed since StepTicker ran, so lift can reach 12 before the switch is
        // closed; the old line is then left out.
        if (lift < 12)
            DrawItemText(CentredX(m_x + kTickerX, shown), m_y + kTickerY - lift, shown, ITEM_TEXT_WHITE);
        if (m_switching && size_t(m_nextLine) < m_ticker.size()) {
            const std::string& next = m_ticker[size_t(m_nextLine)];
            DrawItemText(CentredX(m_x + kTickerX, next), m_y + kTickerY + 12 - lift, next, ITEM_TEXT_WHITE);
        }
    }
    return true;
}

// ---- Input ----

bool CCharInfoWindow::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    // False means the event was used up here, so the title's own answer is turned round.
    if (m_title.Owns(control)) return !m_title.Click(this, control, x, y);
    if (control && control == m_levelUp) {
        if (!IsClickOn(control, x, y)) return true;
        GameSession().SendLevelUp();
        // Clearing the flag at once makes the next Update take input away from the button, so a
        // second click doesn't repeat the request.
        if (CCharData* data = PlayerData()) data->m_values[VALUE_LEVEL_UP] = 0;
        return false;
    }
    for (int32_t k = 0; k < CHAR_INFO_STATS; ++k)
        if (control && control == m_pointUp[k]) {
            if (!IsClickOn(control, x, y)) return true;
            // The request counts stats from 1, so the first button, k = 0, sends 1. Neither points
            // nor stats are changed here.
            GameSession().SendStatPointUp(uint8_t(k + 1));
            return false;
        }
    if (control) return control->OnControlEvent(button, x, y, nullptr);
    return CBaseWindow::OnControlEvent(button, x, y, nullptr);
}

bool CCharInfoWindow::OnMouseMove(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (control) return control->OnMouseMove(button, x, y, nullptr);
    // The rectangle is brought up to date first, because the hit test decides whether a drag may
    // begin.
    UpdateRect();
    if (!HitTest(x, y)) return true;
    return !DragItemOrWindow(this, nullptr, 0, nullptr, x, y);
}
