// The status icon row: one icon a key, renewed statuses, the blink of the
// last ten seconds and the row's places.
#include "windows/play/status_icon_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "anim/ani_object.h"
#include "data/skill_table_mgr.h"
#include "net/handlers/char_records.h"
#include "tests/windows/play/chat_fixture.h"
#include "world/chars/char.h"
#include "world/chars/char_mgr.h"
#include "world/chars/hud_windows.h"

namespace {

class StatusIconTest : public chattest::ChatFixture {
protected:
    void SetUp() override {
        ChatFixture::SetUp();
        // Skill rows 1-3 have icons (the characters' animation), row 4 none.
        qmtest::TableBuilder skills(5, 14);
        skills.Ref(13);
        for (int row = 1; row <= 3; ++row) skills.Set(13, row, {chartest::kCharAni, 0, 0});
        skills.Set(13, 4, {STATUS_NO_ICON, 0, 0});
        m_db.Write(SKILL_TABLE_FILE, skills);
        for (int file : {13, 31}) m_db.Write(file, qmtest::TableBuilder(0, 1));
        m_skills = std::make_unique<CSkillTableMgr>();
        g_pSkillTableMgr = m_skills.get();
        m_player = MakePlayer(1);
        m_icons = m_driver.Add(new CAbnormalStatusIconWin);
    }
    void TearDown() override {
        g_pSkillTableMgr = nullptr;
        m_skills.reset();
        ChatFixture::TearDown();
    }
    // The status is on the player (in its data's status list).
    void Carry(uint32_t statusId) { m_player->GetData()->m_buffs[0].push_back(statusId); }
    // The server's word about the player's status reaches it through the
    // character manager: record 36 (the character, the value, the status and
    // how long it lasts in ms) that it began, record 37 that it left.
    void Begins(uint32_t value, uint32_t statusId, uint32_t ms) {
        auto begins = std::make_unique<CTargetTextMsg>();
        begins->Set(m_player->GetCharId(), value, 0, statusId, "", ms, 0);
        Deliver(std::move(begins));
    }
    void Ends(uint32_t statusId) {
        auto gone = std::make_unique<CThreeValuesMsg>();
        gone->Set(m_player->GetCharId(), statusId, 0);
        Deliver(std::move(gone));
    }
    void Deliver(std::unique_ptr<CMsgPayload> record) {
        m_mgr->PostRecord(std::move(record), 0);
        m_mgr->ProcessQueue();
        m_player->GetController()->ProcessMessages();
    }
    std::vector<uint32_t> Shown() const {
        std::vector<uint32_t> ids;
        for (const auto& r : m_icons->Records()) ids.push_back(r.statusId);
        return ids;
    }

    std::unique_ptr<CSkillTableMgr> m_skills;
    CChar* m_player = nullptr;
    CAbnormalStatusIconWin* m_icons = nullptr;
};

constexpr uint32_t kPoison = SKILL_ID_BASE + 1, kStun = SKILL_ID_BASE + 2, kSlow = SKILL_ID_BASE + 3,
                   kQuiet = SKILL_ID_BASE + 4;

TEST_F(StatusIconTest, OneIconAKeyRenewedNotDoubled) {
    for (uint32_t id : {kPoison, kStun, kSlow, kQuiet}) Carry(id);
    m_icons->AddStatusIcon(1, kPoison, 30000);
    m_icons->AddStatusIcon(1, kPoison, 40000);  // the same status again: renewed
    EXPECT_EQ(Shown(), (std::vector<uint32_t>{kPoison}));
    EXPECT_EQ(m_icons->Records()[0].duration, 40000u);
    m_icons->AddStatusIcon(1, kStun, 0);  // the key's other status replaces it
    EXPECT_EQ(Shown(), (std::vector<uint32_t>{kStun}));
    m_icons->AddStatusIcon(2, kSlow, 0);
    m_icons->AddStatusIcon(3, kQuiet, 0);  // no icon
    m_icons->AddStatusIcon(4, kPoison, 0);
    EXPECT_EQ(Shown(), (std::vector<uint32_t>{kStun, kSlow, kPoison}));
    // Three icons on an 800-pixel screen stand at 352, 384 and 416.
    std::vector<int32_t> xs;
    for (const auto& r : m_icons->Records()) {
        xs.push_back(r.icon->GetX());
        EXPECT_EQ(r.icon->GetY(), STATUS_ICON_TOP);
    }
    EXPECT_EQ(xs, (std::vector<int32_t>{352, 384, 416}));
    m_icons->RemoveStatusIcon(kSlow);
    EXPECT_EQ(Shown(), (std::vector<uint32_t>{kStun, kPoison}));
}

TEST_F(StatusIconTest, TheLastTenSecondsBlinkFasterAndANoEndStatusNever) {
    Carry(kPoison);
    Carry(kStun);
    m_icons->AddStatusIcon(1, kPoison, 12000);
    m_icons->AddStatusIcon(2, kStun, 0);
    m_driver.SetFrameTime(500);
    m_driver.Frame(4);  // 2,000 ms: 10,000 left
    EXPECT_FALSE(m_icons->Records()[0].blinking);
    m_driver.Frame();
    const auto& poison = m_icons->Records()[0];
    EXPECT_TRUE(poison.blinking);
    EXPECT_FLOAT_EQ(poison.blinkInterval, 95.0f);
    m_driver.Frame(20);  // past the end: the time left stays 0
    EXPECT_FLOAT_EQ(m_icons->Records()[0].blinkInterval, STATUS_BLINK_MIN_MS);
    EXPECT_FALSE(m_icons->Records()[1].blinking);
}

// A status of no overlay of its own (none of the rows has one) shows as long
// as the character carries it, blinks in its last ten seconds and goes with
// the server's word.
TEST_F(StatusIconTest, AStatusWithoutAnOverlayShowsBlinksAndGoes) {
    Begins(1, kPoison, 12000);
    ASSERT_EQ(m_player->GetData()->FindAttachedById(kPoison), nullptr) << "no overlay";
    m_driver.SetFrameTime(500);
    m_driver.Frame();
    ASSERT_EQ(Shown(), (std::vector<uint32_t>{kPoison}));
    EXPECT_FALSE(m_icons->Records()[0].blinking);
    m_driver.Frame(5);
    ASSERT_EQ(Shown(), (std::vector<uint32_t>{kPoison}));
    EXPECT_TRUE(m_icons->Records()[0].blinking);
    Ends(kPoison);
    m_driver.Frame();
    EXPECT_TRUE(Shown().empty());
}

// A status that comes while the character's status list is full is not
// taken: no icon shows for it, not even for a frame, while the list has no
// room; once a status leaves, it comes in and stays.
TEST_F(StatusIconTest, AStatusTheFullListCannotTakeShowsNoIcon) {
    // Other statuses fill the list.
    for (uint32_t k = 0; k < MAX_BUFF_ENTRIES; ++k) Begins(1, SKILL_ID_BASE + 100 + k, 0);
    const std::vector<uint32_t>& list = m_player->GetData()->m_buffs[0];
    ASSERT_EQ(list.size(), MAX_BUFF_ENTRIES);
    auto poisonShown = [&] {
        const std::vector<uint32_t> shown = Shown();
        return std::count(shown.begin(), shown.end(), kPoison);
    };
    Begins(1, kPoison, 0);
    EXPECT_EQ(poisonShown(), 0) << "as it comes";
    m_driver.Frame();
    EXPECT_EQ(poisonShown(), 0) << "a frame later";
    EXPECT_EQ(std::count(list.begin(), list.end(), kPoison), 0);
    Ends(SKILL_ID_BASE + 100);
    Begins(1, kPoison, 0);
    m_driver.Frame(3);
    EXPECT_EQ(poisonShown(), 1);
    EXPECT_EQ(list.size(), MAX_BUFF_ENTRIES);
}

TEST_F(StatusIconTest, AStatusTheCharacterLostGoes) {
    Carry(kPoison);
    m_icons->AddStatusIcon(1, kPoison, 0);
    m_icons->AddStatusIcon(2, kStun, 0);  // not carried
    m_driver.Frame();
    EXPECT_EQ(Shown(), (std::vector<uint32_t>{kPoison}));
    EXPECT_EQ(m_icons->Records()[0].icon->GetX(), 400 - 16);
}

// The character window's entries of the statuses, as told.
class SkillEntryWindow : public CBaseWindow, public ISkillEntryView {
public:
    void RefreshSkillEntry(uint32_t) override {}
    void RemoveSkillEntry(uint32_t statusId) override { removed.push_back(statusId); }
    std::vector<uint32_t> removed;
};

TEST_F(StatusIconTest, EveryStatusLostInAFrameLeavesTheCharacterWindowToo) {
    auto* info = m_driver.Add(new SkillEntryWindow);
    m_player->GetAction()->SetHudWindow(HUD_CHAR_INFO, info);
    Carry(kPoison);
    m_icons->AddStatusIcon(1, kPoison, 0);
    m_icons->AddStatusIcon(2, kStun, 0);  // not carried
    m_icons->AddStatusIcon(3, kSlow, 0);  // not carried
    m_driver.Frame();
    EXPECT_EQ(Shown(), (std::vector<uint32_t>{kPoison}));
    EXPECT_EQ(info->removed, (std::vector<uint32_t>{kStun, kSlow}));
    // With every status still carried, the window hears nothing.
    m_driver.Frame();
    EXPECT_EQ(info->removed, (std::vector<uint32_t>{kStun, kSlow}));
}

}  // namespace
