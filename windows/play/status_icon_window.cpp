/*
 * Keeps a list of records, each pairing a status with its icon and timing, and draws the icons as
 * a centred row. AddStatusIcon replaces an earlier record of the same status or key, and each
 * change in the number of icons ends in LayoutIcons, which places the whole row again. Update
 * drops records whose status the player's data no longer lists, then drives the blinking from the
 * start time and duration. The end of the duration removes nothing by itself: a record goes when
 * the status leaves the character's lists or RemoveStatusIcon is called.
 */
#include "windows/play/status_icon_window.h"

#include <algorithm>

#include "anim/ani_object.h"
#include "data/skill_table_mgr.h"
#include "graphics/display_settings.h"
#include "platform/clock.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"

namespace {

inline constexpr char kWindowName[] = "ABNORMAL_STATUS_ICON_WIN";

// Whether the character carries the status: it is in one of the status lists
// the server's status messages fill, with or without an overlay of its own.
bool Carries(const CCharData& data, uint32_t statusId) {
    for (const auto& list : data.m_buffs)
        if (std::find(list.begin(), list.end(), statusId) != list.end()) return true;
    return false;
}

// One hundredth of the time left, but at least 20 ms: with 5000 ms left the icon toggles about
// every 50 ms, and below 2000 ms the lower bound holds.
float BlinkInterval(uint32_t remaining) {
    return std::max(float(remaining) * 0.01f, STATUS_BLINK_MIN_MS);
}

}  // namespace

CAbnormalStatusIconWin::CAbnormalStatusIconWin() {
    CAbnormalStatusIconWin::Create();
}

CAbnormalStatusIconWin::~CAbnormalStatusIconWin() {
    CAbnormalStatusIconWin::Release();
}

bool CAbnormalStatusIconWin::Create() {
    CBaseWindow::Create();
    // Always on screen: Escape passes over it to the system window.
    m_keepOpen = 1;
    if (!CreateNamed(WINDOW_DRAG_TYPE, kWindowName)) return false;
    m_noImageDraw = 1;
    SetKindId(0);
    CBaseWindow::SetPosition(0, 0);
    m_records.clear();
    return true;
}

bool CAbnormalStatusIconWin::Release() {
    m_records.clear();
    return CBaseWindow::Release();
}

void CAbnormalStatusIconWin::RemoveStatusIcon(uint32_t statusId) {
    std::erase_if(m_records, [statusId](const Record& r) { return r.statusId == statusId; });
    LayoutIcons();
}

void CAbnormalStatusIconWin::LayoutIcons() {
    const int32_t count = int32_t(m_records.size());
    // Three icons on a screen 1024 wide start at 512 - 48 = 464, then 496 and 528.
    const int32_t left = GetDisplaySettings().screenWidth / 2 - count * STATUS_ICON_PITCH / 2;
    for (int32_t k = 0; k < count; ++k)
        if (CAniObject* icon = m_records[size_t(k)].icon.get())
            icon->SetScreenPosition(left + STATUS_ICON_PITCH * k, STATUS_ICON_TOP, 0);
}

void CAbnormalStatusIconWin::AddStatusIcon(uint32_t key, uint32_t statusId, uint32_t durationMs) {
    // The old icon goes before the table is asked, so a status without an icon animation also
    // clears what was shown for it.
    RemoveStatusIcon(statusId);
    uint16_t animation = STATUS_NO_ICON, motion = 0;
    uint8_t direction = 0;
    if (!g_pSkillTableMgr) return;
    g_pSkillTableMgr->GetResourceRef13(SkillIdToRow(statusId), &animation, &motion, &direction);
    if (animation == STATUS_NO_ICON) return;
    const uint32_t now = plat::timeGetTime();
    auto same =
        std::find_if(m_records.begin(), m_records.end(), [key](const Record& r) { return r.key == key; });
    if (same != m_records.end()) {
        if (same->statusId == statusId) {
            same->startTime = now;
            same->blinking = 0;
            same->duration = durationMs;
            return;
        }
        m_records.erase(same);
    }
    Record record;
    record.key = key;
    record.statusId = statusId;
    record.startTime = now;
    record.duration = durationMs;
    // When the animation can't be set, the record is kept with a null icon: it still takes a place
    // in the row, and drawing passes over it.
    auto icon = std::make_unique<CAniObject>();
    if (icon->SetAnimation(animation)) {
        icon->SetMotion(uint8_t(motion));
        icon->SetDirection(direction);
        icon->SetUnderlay(false);
        icon->Play(true);
        record.icon = std::move(icon);
    }
    m_records.push_back(std::move(record));
    LayoutIcons();
}

bool CAbnormalStatusIconWin::Update() {
    // The base update may destroy this window, so the weak reference is tested before any member
    // is touched again.
    CWeakRef self(this);
    CBaseWindow::Update();
    if (!self) return true;
    // Without a player or its data no record is dropped, and the icons only go on with their
    // timing.
    CChar* player = g_pCharMgr ? g_pCharMgr->GetPlayer() : nullptr;
    if (CCharData* data = player ? player->GetData() : nullptr) {
        const size_t before = m_records.size();
        // The character window is looked for once an icon goes, not every
        // frame: nothing before that changes what the look finds.
        bool looked = false;
        ISkillEntryView* info = nullptr;
        std::erase_if(m_records, [&](const Record& r) {
            if (Carries(*data, r.statusId)) return false;
            if (!looked) {
                looked = true;
                CCharAction* action = player->GetAction();
                info = action ? dynamic_cast<ISkillEntryView*>(action->HudWindow(HUD_CHAR_INFO)) : nullptr;
            }
            if (info) info->RemoveSkillEntry(r.statusId);
            return true;
        });
        if (m_records.size() != before) LayoutIcons();
    }
    const uint32_t now = plat::timeGetTime();
    for (Record& r : m_records) {
        // Past the end the time left is 0, never a wrapped-round large value.
        const uint32_t elapsed = now - r.startTime;
        const uint32_t remaining = elapsed < r.duration ? r.duration - elapsed : 0;
        // A duration of 0 has no end and so never starts to blink.
        if (!r.blinking && r.duration != 0 && remaining < STATUS_BLINK_BEFORE_MS) {
            r.blinking = 1;
            r.blinkInterval = BlinkInterval(remaining);
            r.toggleTime = now;
        }
        // The interval is worked out anew at each toggle from the time then left, which is what
        // makes the blinking speed up.
        if (r.blinking && float(now - r.toggleTime) > r.blinkInterval) {
            r.blinkInterval = BlinkInterval(remaining);
            r.phase = r.phase ? 0 : 1;
            r.toggleTime = now;
            if (r.icon) r.icon->m_hidden = r.phase;
        }
        if (r.icon) r.icon->Update();
    }
    return true;
}

bool CAbnormalStatusIconWin::Draw() {
    for (Record& r : m_records)
        if (r.icon && !r.icon->m_hidden) r.icon->Draw();
    return true;
}
