// The character data's learned skills, combos, action delays and id/value
// list.
#include "world/chars/char_skills.h"

#include <algorithm>

#include "core/config.h"
#include "data/item_object.h"
#include "data/skill_table_mgr.h"
#include "platform/clock.h"
#include "ui/base_window.h"
#include "ui/window_messages.h"
#include "ui/window_mgr.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_services.h"
#include "world/chars/hud_windows.h"

// The one definition of the switch declared in the header; 0, the value at start, leaves the
// characters' drawing as it is.
uint8_t g_hideAllChars = 0;

namespace {

// Least gap between two combo requests; RequestComboSelect turns down one sent 99 ms after the
// last and lets one through at 100 ms.
constexpr uint32_t COMBO_REQUEST_GAP_MS = 100;
// The skills a character without a server starts with.
constexpr uint32_t DEFAULT_SKILLS[] = {3000021, 3000022, 3000023, 3000047};

// Looked up by name on every call, so no pointer outlives a closed window. Null covers three
// cases: no window manager, no such window, or a window that does not implement the view.
ISkillWindowView* SkillWindow() {
    CBaseWindow* window = g_pWindowMgr ? g_pWindowMgr->FindWindowByName(SKILL_WINDOW_NAME) : nullptr;
    return dynamic_cast<ISkillWindowView*>(window);
}

// The combo windows copy the combos and the combo skills when shown: an open
// one is told when they change under it.
void TellComboWindows() {
    if (!g_pWindowMgr) return;
    for (int slot : {HUD_COMBO, HUD_COMBO_SETUP})
        if (auto* view =
                dynamic_cast<IComboWindowView*>(g_pWindowMgr->FindWindowByName(HUD_WINDOW_NAMES[slot])))
            view->OnCombosChanged();
}

// The main interface shows the chosen skill's icon; it goes with the skill.
void ForgetChosenSkillIcon() {
    CBaseWindow* window = g_pWindowMgr ? g_pWindowMgr->FindWindowByName(HUD_MAIN_WINDOW_NAME) : nullptr;
    if (auto* main = dynamic_cast<IMainInterfaceWindow*>(window)) main->ClearSkillIcon();
}

// Any index outside the combos, negative or too large, falls back to combo 0, so the result can
// index m_combos without a further check.
int32_t ComboOrZero(int32_t index) {
    return index >= 0 && index < CCharData::COMBO_COUNT ? index : 0;
}

}  // namespace

void RebuildSkillWindow() {
    if (ISkillWindowView* window = SkillWindow()) window->Rebuild();
}

// ---- Learned skills ----

namespace {

// The entry holding the row (the last one when several do), or -1.
int32_t FindSkill(const CCharData& data, int32_t row) {
    // Both sides are widened to 64 bits before the compare, so a negative row is not turned into a
    // large unsigned one: -1 does not match a stored 4294967295. The getters below all search
    // through here and answer 0 for a row that is not learned.
    for (int32_t n = data.m_skillCount - 1; n >= 0; --n)
        if (int64_t(data.m_skillRows[n]) == int64_t(row)) return n;
    return -1;
}

}  // namespace

bool CCharData::HasSkill(int32_t row) const {
    return FindSkill(*this, row) >= 0;
}

uint32_t CCharData::GetSkillLevel(int32_t row) const {
    const int32_t n = FindSkill(*this, row);
    return n < 0 ? 0 : m_skillLevels[n];
}

uint32_t CCharData::GetSkillValue(int32_t row) const {
    const int32_t n = FindSkill(*this, row);
    return n < 0 ? 0 : m_skillValues[n];
}

uint8_t CCharData::GetSkillFlag(int32_t row) const {
    const int32_t n = FindSkill(*this, row);
    return n < 0 ? 0 : m_skillFlags[n];
}

// Turns the chosen entry's row back into a skill id by adding SKILL_ID_BASE. Only the index is
// checked, not m_skillSelected: after a reset to index 0 the first entry's id comes back although
// no skill is marked as chosen.
uint32_t CCharData::GetSelectedSkillId() const {
    if (m_selectedSkill < 0 || m_selectedSkill >= m_skillCount) return 0;
    return m_skillRows[m_selectedSkill] + SKILL_ID_BASE;
}

bool CCharData::IsAttackSkill(int32_t row) const {
    return g_pSkillTableMgr && g_pSkillTableMgr->HasByte6(row);
}

// Modes other than 1 are ignored. With a server, attack skills cannot be chosen this way. A row
// that is not learned leaves the earlier choice as it was.
void CCharData::SelectSkill(int32_t mode, int32_t row) {
    if (mode != 1) return;
    if (g_config.m_useServer && IsAttackSkill(row)) return;
    const int32_t n = FindSkill(*this, row);
    if (n < 0) return;
    m_selectedSkill = n;
    m_skillSelected = 1;
}

// Stores a skill under its row, or updates the entry that already has the row. False means only
// that the list is full. An update keeps the entry's old flag; the flag given counts for a new
// entry alone.
bool CCharData::AddOrUpdateSkill(uint32_t skillId, uint32_t level, uint32_t value, uint8_t flag) {
    const int32_t row = SkillIdToRow(skillId);
    if (const int32_t n = FindSkill(*this, row); n >= 0) {
        // Nothing changed, so the skill window is not bothered, but the call still counts as a
        // success.
        if (m_skillLevels[n] == level && m_skillValues[n] == value) return true;
        m_skillLevels[n] = level;
        m_skillValues[n] = value;
        if (ISkillWindowView* window = SkillWindow()) window->OnSkillChanged(row, level, value);
        return true;
    }
    // Tested after the search, so a full list still takes new levels for the skills it holds.
    if (m_skillCount >= MAX_SKILLS) return false;
    const int32_t n = m_skillCount++;
    m_skillRows[n] = uint32_t(row);
    m_skillLevels[n] = level;
    m_skillValues[n] = value;
    m_skillFlags[n] = flag;
    // The first attack skill to come while no combo is selected (-1) fills every slot of every
    // combo with its row, so each combo can be used at once. Later attack skills find
    // m_selectedCombo at 0 or above and leave the combos alone.
    if (m_selectedCombo == -1 && IsAttackSkill(row)) {
        // No message sets the combo length: the combos are usable over the slots filled here.
        m_selectedCombo = 0;
        m_comboLength = COMBO_SKILLS;
        for (int32_t c = 0; c < COMBO_COUNT; ++c) {
            for (int32_t k = 0; k < COMBO_SKILLS; ++k) m_combos[c][k] = uint32_t(row);
            m_combos[c][COMBO_SKILLS] = 0;
            m_comboProtected[c] = uint32_t(row);
        }
    }
    // The windows are told last, when the list and the combos already hold the new state they may
    // read back.
    if (ISkillWindowView* window = SkillWindow()) window->OnSkillChanged(row, level, value);
    if (IsAttackSkill(row)) TellComboWindows();
    return true;
}

// Takes away the first entry that matches both the flag and the attack kind, one entry per call;
// false when none matches.
bool CCharData::RemoveSkill(bool attack, uint8_t flag) {
    for (int32_t n = 0; n < m_skillCount; ++n) {
        if (m_skillFlags[n] != flag || IsAttackSkill(int32_t(m_skillRows[n])) != attack) continue;
        const int32_t row = int32_t(m_skillRows[n]);
        // The four arrays are parallel, so they must shift together or a row would get another
        // skill's level. With four entries and n = 1, entries 2 and 3 move to 1 and 2, and the
        // count drops to 3.
        for (int32_t k = n; k + 1 < m_skillCount; ++k) {
            m_skillRows[k] = m_skillRows[k + 1];
            m_skillFlags[k] = m_skillFlags[k + 1];
            m_skillLevels[k] = m_skillLevels[k + 1];
            m_skillValues[k] = m_skillValues[k + 1];
        }
        --m_skillCount;
        // The chosen skill stays chosen where it now lies; when it is the one
        // taken away, none is chosen.
        if (n < m_selectedSkill) {
            --m_selectedSkill;
        } else if (n == m_selectedSkill) {
            // Index 0 is also the resting value when nothing is chosen, so m_skillSelected decides
            // whether there is an icon to clear. It has to be read before it is reset below.
            if (m_skillSelected) ForgetChosenSkillIcon();
            m_selectedSkill = 0;
            m_skillSelected = 0;
        }
        // The skill window shows the skill as it is now: unlearned, unless an
        // entry of the same row is left.
        if (ISkillWindowView* window = SkillWindow())
            window->OnSkillChanged(row, GetSkillLevel(row), GetSkillValue(row));
        if (attack) TellComboWindows();
        return true;
    }
    return false;
}

// Does nothing when a server is used. Adding the skills may already fill the combos through
// AddOrUpdateSkill; the loop below then overwrites those slots.
void CCharData::AddDefaultSkills() {
    if (g_config.m_useServer) return;
    for (uint32_t id : DEFAULT_SKILLS) AddOrUpdateSkill(id, 0, 0, 0);
    m_selectedSkill = 0;
    m_skillSelected = 0;
    m_comboStep = 0;
    // This is the list's first entry, which is the first default skill only if the list was empty
    // before. An empty list gives row 0.
    const uint32_t first = m_skillCount > 0 ? m_skillRows[0] : 0;
    for (int32_t c = 0; c < COMBO_COUNT; ++c)
        for (int32_t k = 0; k < COMBO_SKILLS; ++k) m_combos[c][k] = first;
    TellComboWindows();
}

// ---- Combos ----

void CCharData::SetComboIndex(int32_t index) {
    // -1 leaves both the selection and a waiting request untouched; other values out of range
    // select combo 0.
    if (index == -1) return;
    SelectComboDirect(index);
}

// Also ends the wait that RequestComboSelect starts; until this runs, further requests are
// refused.
void CCharData::SelectComboDirect(int32_t index) {
    m_selectedCombo = ComboOrZero(index);
    m_comboRequestPending = 0;
}

// The array must hold COMBO_SKILLS + 1 words, since the word after the skills is copied too. A
// combo out of range or a null array changes nothing.
void CCharData::SetComboEntry(int32_t combo, uint32_t protectedValue,
                              const uint32_t words[COMBO_SKILLS + 1]) {
    if (combo < 0 || combo >= COMBO_COUNT || !words) return;
    std::copy(words, words + COMBO_SKILLS + 1, m_combos[combo]);
    m_comboProtected[combo] = protectedValue;
}

// Stored unchecked; NextComboStep copes with lengths below 1.
void CCharData::SetComboLength(int32_t length) {
    m_comboLength = length;
}

void CCharData::SetComboValue(int32_t index, uint32_t value) {
    if (index < 0 || index >= COMBO_COUNT) return;
    m_comboValues[index] = value;
}

// Asks for a combo without selecting it: the index waits in m_comboRequested until
// SelectComboDirect is called. The members are set before the send, which is given no index.
bool CCharData::RequestComboSelect(int32_t index) {
    const uint32_t now = plat::timeGetTime();
    if (m_comboRequestPending) return false;
    // The difference is unsigned, so it stays right when the millisecond clock wraps: from
    // 4294967290 to 10 is 16 ms. m_comboRequestSent keeps the first request from being measured
    // against a time that was never set.
    if (m_comboRequestSent && now - m_comboRequestTime < COMBO_REQUEST_GAP_MS) return false;
    m_comboRequestTime = now;
    m_comboRequestSent = 1;
    m_comboRequestPending = 1;
    m_comboRequested = ComboOrZero(index);
    CharRequests().SendComboSelect();
    return true;
}

// Steps run from 0 to the length less one and then start over: with length 3, 0 gives 1, 1 gives 2
// and 2 gives 0. The sum is 64-bit, so even the largest index ends at 0 without overflowing.
int32_t CCharData::NextComboStep(uint32_t comboIndex) const {
    if (m_comboLength < 1) return 0;
    const int64_t next = int64_t(comboIndex) + 1;
    return next >= m_comboLength ? 0 : int32_t(next);
}

// ---- The id/value list ----

uint16_t CCharData::GetValueById(uint32_t id) const {
    // The two lists are paired by position, and the shorter one ends the search. The first match
    // wins; 0 means either a missing id or a stored 0.
    for (size_t n = 0; n < m_listB.size() && n < m_listBValues.size(); ++n)
        if (m_listB[n] == id) return m_listBValues[n];
    return 0;
}

// Rebuilds the kept maximum from scratch, so it has to run after the lists change. Empty lists
// give 0.
void CCharData::RecomputeHighest() {
    int32_t highest = 0;
    for (size_t n = 0; n < m_listB.size() && n < m_listBValues.size(); ++n)
        highest = std::max<int32_t>(highest, m_listBValues[n]);
    m_highestValue = highest;
}

// ---- The weapon ----

void CCharData::NotifyEquippedItem(uint32_t value) {
    // Passes the value to the hit hook of the item at position 2. An empty position or an item
    // without a hook is skipped; the owner handed on may be null when there is no controller.
    constexpr int WEAPON_POSITION = 2;
    CItemObject* weapon = m_items[WEAPON_POSITION].get();
    IItemHitHook* hook = weapon ? weapon->HitHook() : nullptr;
    if (hook) hook->OnHit(m_pController ? m_pController->Owner() : nullptr, value);
}
