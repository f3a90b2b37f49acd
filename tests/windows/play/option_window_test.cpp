// The option window on the demo art: each check box's field and value, the
// requests some of them send, the options file saved on every click; the
// hot-key page through the input queue (pick a row, a taken combination,
// Enter, Escape, confirm, cancel, default, a fresh block); the sliders and
// their switches; the answer 32; and the golden pictures of tabs 0 and 3.
#include "windows/play/option_window.h"

#include <gtest/gtest.h>

#include <set>

#include "anim/field_sound.h"
#include "core/input_mgr.h"
#include "platform/paths.h"
#include "tests/support/player_clicks.h"
#include "tests/ui/test_windows.h"
#include "tests/windows/play/settings_fixture.h"
#include "ui/button.h"
#include "ui/message_box.h"
#include "ui/scroll_bar.h"
#include "world/map/map.h"
#include "world/map/stage_data.h"
#include "world/map/stage_text.h"

namespace {

using settingstest::Bytes;

constexpr uint8_t kOptionScanEnter = 0x1C, kOptionScanEscape = 0x01, kScanK = 0x25, kOptionScanW = 0x11;

class OptionWindowTest : public settingstest::SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        g_options = COptions{};
        m_options = m_driver->Add(new COptionWindow);
        m_options->SetPosition(100, 50);
        m_options->Show();
        m_options->SetActive(true, false);
        m_driver->Frame();
    }
    // The options file as saved.
    COptions Saved() {
        const COptions live = g_options;
        g_options = COptions{};
        EXPECT_TRUE(LoadOptions());
        const COptions saved = g_options;
        g_options = live;
        return saved;
    }
    int Boxes() {
        int n = 0;
        for (CMsgObject* w : m_driver->Mgr().Children())
            if (auto* box = dynamic_cast<CMessageBox*>(w); box && box->IsDrawOn()) ++n;
        return n;
    }
    void ClickRow(int32_t row) { ClickAt(m_options->GetX() + 30, m_options->GetY() + 46 + 14 * row); }

    COptionWindow* m_options = nullptr;
};

TEST_F(OptionWindowTest, EachCheckBoxSetsItsFieldSendsWhatItSaysAndSavesTheFile) {
    struct Case {
        int tab, box;
        size_t field;
        uint8_t value;
        std::vector<Bytes> requests;
    } cases[] = {
        {0, 1, 4, 1, {{27, 0, 3, 2, 0, 3, 1, 1, 0}}},
        // The radio box already chosen still sends and saves.
        {0, 1, 4, 1, {{27, 0, 3, 2, 0, 3, 1, 1, 0}}},
        {0, 0, 4, 0, {{27, 0, 3, 2, 1, 3, 0, 1, 0}}},
        {0, 3, 5, 1, {}},                    // a toggle turns on
        {0, 3, 5, 0, {}},                    // and off again
        {0, 11, 13, 1, {{27, 0, 1, 4, 1}}},  // team invitations, on
        {0, 12, 13, 0, {{27, 0, 1, 4, 0}}},  // and off
        {0, 22, 14, 0, {{27, 0, 1, 5, 0}}},  // messenger requests, off
        {0, 13, 9, 1, {}},                   // the own name
        {1, 8, 29, 1, {}},                   // tab 1's fifth row: skill names
        {1, 25, 23, 0, {}},                  // its last row, off
        {2, 1, OPT_AMBIENT_SOUNDS, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("tab " + std::to_string(c.tab) + " box " + std::to_string(c.box));
        if (m_options->GetTab() != c.tab) ClickOn(m_options->GetTabButton(c.tab));
        ASSERT_EQ(m_options->GetTab(), c.tab);
        std::remove(OPTIONS_FILE_NAME);
        ClickOn(m_options->GetBox(c.tab, c.box));
        EXPECT_EQ(g_options.GetByte(c.field), c.value);
        EXPECT_EQ(Saved().GetByte(c.field), c.value);
        EXPECT_EQ(Sent(), c.requests);
    }
    // Only the current tab's boxes are shown.
    EXPECT_FALSE(m_options->GetBox(0, 0)->IsVisibleInTree());
    EXPECT_TRUE(m_options->GetBox(2, 0)->IsVisibleInTree());
}

// The pointer over a line of tabs 0-2 shows that line's help; between the
// lines, beside the column and on the hot-key tab nothing.
TEST_F(OptionWindowTest, ThePointerShowsEachLinesHelp) {
    struct Case {
        int tab;
        int32_t dx, dy;
        const char* text;
    } cases[] = {
        {0, 100, 40, "Whose names show above the characters"},  // the first band
        {0, 100, 93, "What shows above the characters"},        // the second band's last line
        {0, 100, 151, "Your own name"},                         // the third 19-pixel band
        {0, 100, 287, ""},                                      // between the bands
        {0, 241, 151, ""},                                      // beside the column
        {1, 100, 45 + 23 * 4, "Skill names"},
        {2, 100, 200, "Ambient sounds"},
        {3, 100, 60, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.tab) + " " + std::to_string(c.dy));
        if (m_options->GetTab() != c.tab) ClickOn(m_options->GetTabButton(c.tab));
        m_driver->Cursor().m_text.clear();
        m_driver->MoveTo(m_options->GetX() + c.dx, m_options->GetY() + c.dy);
        m_driver->Frame(2);
        EXPECT_EQ(m_driver->Cursor().m_text, c.text);
    }
    EXPECT_EQ(OptionHelpRow(0, 113 + 19 * 8 + 18), 558);
    EXPECT_EQ(OptionHelpRow(1, 45 + 23 * 13), -1);
}

// Byte 9 shows the quick slots, or stops drawing them (they keep their keys).
TEST_F(OptionWindowTest, TheOwnNameBoxShowsOrHidesTheQuickSlots) {
    auto* slots = m_driver->Add(new uitest::TestWindow("QuickSlotWindow"));
    slots->Show();
    ClickOn(m_options->GetBox(0, 14));
    EXPECT_EQ(g_options.GetByte(OPT_QUICK_SLOTS_SHOWN), 0);
    EXPECT_FALSE(slots->IsDrawOn());
    EXPECT_TRUE(slots->IsInputOn());
    ClickOn(m_options->GetBox(0, 13));
    EXPECT_TRUE(slots->IsDrawOn());
}

TEST_F(OptionWindowTest, HotKeysAreEditedOnACopyAndConfirmedWhole) {
    // A fresh block took the defaults, names and all.
    EXPECT_EQ(ReadKeyBinding(g_options, OPT_KEY_BINDINGS, 16), DefaultKeyBinding(16));
    EXPECT_STREQ(m_options->GetEditedRow(16).name, GetTableText(14, 618));
    ClickOn(m_options->GetTabButton(3));
    ASSERT_EQ(m_options->GetTab(), 3);
    // Row 16 (the team window, T): Ctrl+W is the world map's, refused.
    ClickRow(16);
    ASSERT_EQ(m_options->GetSelectedRow(), 16);
    const int boxes = Boxes();
    m_driver->Keys().SetKeyDown(plat::VK_CONTROL, true);
    Key(kOptionScanW, 'W');
    m_driver->Keys().SetKeyDown(plat::VK_CONTROL, false);
    EXPECT_EQ(Boxes(), boxes + 1);
    EXPECT_EQ(m_options->GetEditEntry().binding, DefaultKeyBinding(16));
    // The box answered, the window has the keys again.
    Key(kOptionScanEnter, plat::VK_RETURN);
    EXPECT_EQ(Boxes(), boxes);
    m_options->SetActive(true, false);
    // A second refusal's box closes on a click of its OK.
    m_driver->Keys().SetKeyDown(plat::VK_CONTROL, true);
    Key(kOptionScanW, 'W');
    m_driver->Keys().SetKeyDown(plat::VK_CONTROL, false);
    ASSERT_EQ(Boxes(), boxes + 1);
    CMessageBox* taken = nullptr;
    for (CMsgObject* w : m_driver->Mgr().Children())
        if (auto* box = dynamic_cast<CMessageBox*>(w); box && box->IsDrawOn()) taken = box;
    ASSERT_NE(taken, nullptr);
    qmtest::PlayerClickButton(*m_driver, taken->GetOkButton());
    EXPECT_EQ(Boxes(), boxes);
    m_options->SetActive(true, false);
    // Its own combination again is taken without a word; then K.
    Key(0x14, 'T');
    EXPECT_EQ(Boxes(), boxes);
    Key(kScanK, 'K');
    EXPECT_EQ(m_options->GetEditEntry().binding.key, uint32_t('K'));
    // Escape drops the edit; the row keeps T.
    Key(kOptionScanEscape, plat::VK_ESCAPE);
    EXPECT_EQ(m_options->GetSelectedRow(), -1);
    EXPECT_EQ(m_options->GetEditedRow(16).binding.key, uint32_t('T'));
    // K and Enter: the copy changes, the live table not yet.
    ClickRow(16);
    Key(kScanK, 'K');
    Key(kOptionScanEnter, plat::VK_RETURN);
    EXPECT_EQ(m_options->GetEditedRow(16).binding.key, uint32_t('K'));
    EXPECT_EQ(ReadKeyBinding(g_options, OPT_KEY_BINDINGS, 16).key, uint32_t('T'));
    // Cancel brings the live table back; default gives the program's.
    ClickOn(m_options->GetKeyButton(2));
    EXPECT_EQ(m_options->GetEditedRow(16).binding.key, uint32_t('T'));
    ClickRow(16);
    Key(kScanK, 'K');
    Key(kOptionScanEnter, plat::VK_RETURN);
    ClickOn(m_options->GetKeyButton(0));
    EXPECT_EQ(m_options->GetEditedRow(16).binding.key, uint32_t('T'));
    // Confirm makes the edit live and saves it.
    ClickRow(16);
    Key(kScanK, 'K');
    ClickOn(m_options->GetKeyButton(1));
    EXPECT_EQ(m_options->GetSelectedRow(), -1);
    EXPECT_EQ(ReadKeyBinding(g_options, OPT_KEY_BINDINGS, 16).key, uint32_t('K'));
    EXPECT_EQ(ReadKeyBinding(Saved(), OPT_KEY_BINDINGS, 16).key, uint32_t('K'));
    // A key without a name does nothing.
    ClickRow(3);
    Key(0, 0xFF);
    EXPECT_EQ(m_options->GetEditEntry().binding, ReadKeyBinding(g_options, OPT_KEY_BINDINGS, 3));
    Key(kOptionScanEscape, plat::VK_ESCAPE);
    // The list's top edge, where the first key box starts above its text,
    // picks the first row; above the list nothing.
    const struct {
        int32_t dy;
        int32_t row;
    } edges[] = {{39, -1}, {43, 0}};
    for (const auto& e : edges) {
        SCOPED_TRACE(e.dy);
        ClickAt(m_options->GetX() + 30, m_options->GetY() + e.dy);
        EXPECT_EQ(m_options->GetSelectedRow(), e.row);
        Key(kOptionScanEscape, plat::VK_ESCAPE);
    }
}

// A window opened over the options (a notice, the bag) while a key row is
// picked: Escape is the top window's (the field puts it away), and the row
// stays picked. Taken by the options beneath, it never put the top one away.
TEST_F(OptionWindowTest, UnderAnotherWindowAPickedKeyRowLeavesEscapeToTheTopOne) {
    ClickOn(m_options->GetTabButton(3));
    ClickRow(16);
    ASSERT_EQ(m_options->GetSelectedRow(), 16);
    auto* over = m_driver->Add(new uitest::TestWindow("OVER", 150, 80, 200, 200));
    over->SetActive(true, false);
    m_driver->Key(kOptionScanEscape, plat::VK_ESCAPE);
    m_driver->Deliver();
    m_driver->Input().Update();
    m_driver->Mgr().ProcessInput();
    EXPECT_EQ(m_driver->Input().GetEventCount(), 1) << "left for the field";
    EXPECT_EQ(m_options->GetSelectedRow(), 16);
    m_driver->Mgr().Update();
    // Put away, the options are the top window again: Escape drops the pick.
    over->Hide();
    m_options->SetActive(true, false);
    Key(kOptionScanEscape, plat::VK_ESCAPE);
    EXPECT_EQ(m_options->GetSelectedRow(), -1);
}

TEST_F(OptionWindowTest, SlidersSetTheVolumesUnlessTheirSoundIsOff) {
    uitest::RecordingSound sound;
    ScopedUiSound installed(sound);
    g_options.SetU32(OPT_EFFECT_VOLUME, 100);
    g_options.SetU32(OPT_MUSIC_VOLUME, 100);
    g_options.SetByte(OPT_EFFECTS_OFF, 1);
    ClickOn(m_options->GetTabButton(2));
    CScrollBar* effects = m_options->GetSlider(0);
    CScrollBar* music = m_options->GetSlider(1);
    EXPECT_TRUE(effects->IsDrawOn());
    EXPECT_FALSE(effects->IsInputEnabledInTree());
    EXPECT_TRUE(music->IsInputEnabledInTree());
    music->SetScrollPos(40);
    m_driver->Frame();
    EXPECT_EQ(g_options.GetU32(OPT_MUSIC_VOLUME), 40u);
    EXPECT_EQ(sound.reapplied, (std::vector<std::pair<bool, bool>>{{true, false}}));
}

// A hand drags the music slider's thumb 40 px to the right, fast (in one
// move) or slowly (4 px a frame), the pointer having rested on the window
// first: either way it ends where the pointer is let go. Switched off, the
// slider is drawn but takes no press: it keeps its place and its volume, and
// the press is the window's, as on any other point of its picture.
TEST_F(OptionWindowTest, ASliderDraggedSlowlyOrFastEndsUnderThePointerUnlessSwitchedOff) {
    uitest::RecordingSound sound;
    ScopedUiSound installed(sound);
    ClickOn(m_options->GetTabButton(2));
    CScrollBar* music = m_options->GetSlider(1);
    auto drag = [&](int32_t step) {
        music->SetScrollPos(50);
        m_driver->Frame();
        CButton* thumb = music->GetThumb();
        const int32_t x = thumb->GetX() + thumb->GetWidth() / 2, y = thumb->GetY() + thumb->GetHeight() / 2;
        m_driver->MoveTo(x, y - 20);  // over the window, above the slider
        m_driver->Frame();
        m_driver->MoveTo(x, y);
        m_driver->Frame();
        m_driver->Press(0, x, y);
        m_driver->Frame();
        for (int32_t to = x + step; to < x + 40; to += step) {
            m_driver->MoveTo(to, y);
            m_driver->Frame();
        }
        m_driver->MoveTo(x + 40, y);
        m_driver->Frame();
        m_driver->Release(0, x + 40, y);
        m_driver->Frame();
        return music->GetScrollPos();
    };
    const float expected = 50.0f + 40.0f * 100.0f / float(music->TrackLength());
    for (const int32_t step : {40, 4}) {
        SCOPED_TRACE(step);
        EXPECT_NEAR(drag(step), expected, 1.0f);
        EXPECT_EQ(g_options.GetU32(OPT_MUSIC_VOLUME), uint32_t(music->GetScrollPos()));
    }

    g_options.SetByte(OPT_MUSIC_OFF, 1);
    ClickOn(m_options->GetTabButton(0));
    ClickOn(m_options->GetTabButton(2));
    const int32_t windowX = m_options->GetX();
    EXPECT_FLOAT_EQ(drag(4), 50.0f);
    EXPECT_EQ(g_options.GetU32(OPT_MUSIC_VOLUME), 50u);
    EXPECT_EQ(m_options->GetX(), windowX + 40);
}

// Docked, the window's detach button is pressed by the pointer that comes to
// rest on it (detached), then the detached button (docked again); the
// pointer moving on over the active window frees it, over an inactive one
// it does not.
TEST_F(OptionWindowTest, TheDetachButtonsAnswerThePointerRestingOnThem) {
    const CTitleButtons& title = m_options->TitleButtons();
    m_options->SetStateValue(WINDOW_STATE_DOCKED);
    m_driver->Frame();
    ASSERT_TRUE(title.detach->IsVisibleInTree());
    ClickOn(title.detach);
    EXPECT_TRUE(m_options->IsVisibleInTree());
    EXPECT_EQ(m_options->GetStateValue(), WINDOW_STATE_DETACHED);
    ASSERT_TRUE(title.detached->IsVisibleInTree());
    ClickOn(title.detached);
    EXPECT_EQ(m_options->GetStateValue(), WINDOW_STATE_DOCKED);

    m_options->SetActive(false, false);
    m_driver->MoveTo(m_options->GetX() + 100, m_options->GetY() + 150);
    m_driver->Frame(2);
    EXPECT_EQ(m_options->GetStateValue(), WINDOW_STATE_DOCKED);
    m_options->SetActive(true, false);
    m_driver->MoveTo(m_options->GetX() + 110, m_options->GetY() + 160);
    m_driver->Frame(2);
    EXPECT_EQ(m_options->GetStateValue(), WINDOW_STATE_FREE);
    EXPECT_TRUE(title.close->IsVisibleInTree());
}

// The map's sound spots as the sound manager keeps them: the slots playing,
// with the player's switch read from the options as the program reads it.
struct SpotSound : IFieldSound {
    std::set<uint32_t> playing;
    uint16_t FindEffectIdByName(const char*) override { return 0; }
    void PlaySoundEffect(uint32_t, int32_t, int32_t, int32_t) override {}
    void ChangeMusicList(uint32_t) override {}
    bool AreSoundSpotsOn() override { return g_options.GetByte(OPT_AMBIENT_SOUNDS) != 0; }
    void PlaySlotSound(uint32_t slot, uint32_t, int32_t, int32_t, bool, uint8_t) override {
        playing.insert(slot);
    }
    void StopSlotSound(uint32_t slot) override { playing.erase(slot); }
};

// The sound page's ambient row: off stops the stage's spots that play, on
// plays again those the hour allows (a night spot stays silent by day).
TEST_F(OptionWindowTest, TheAmbientRowStopsAndRestartsTheMapsSoundSpots) {
    SpotSound sound;
    ScopedFieldSound installed(sound);
    // Two spots: one by day (flags 0x11), one by night only (0x12).
    std::vector<uint8_t> bytes;
    std::string error;
    std::string groups;
    for (int g = 1; g < 12; ++g)
        groups += g == 9 ? "group lists\n  word : 0 0\n  word : 11 12\n  word : 0 0\n  byte : 0 0\n"
                           "  point : 1 1 2 2\n  word : 0 0\n  byte : 90 90\n  word : 0 0\n"
                           "  word : 0 0\n  word : 0x11 0x12\nend\n"
                         : "group lists\n  word :\nend\n";
    ASSERT_TRUE(maptext::BuildStageText("group properties\n  @1 table [ word ] { rows 1 3 }\nend\n" + groups,
                                        bytes, &error))
        << error;
    auto stage = std::make_unique<CStageData>();
    ASSERT_TRUE(stage->Load(bytes.data(), bytes.size(), "spots"));
    CMap map;
    map.AdoptStage(std::move(stage));
    g_pMap = &map;
    struct Unset {
        ~Unset() { g_pMap = nullptr; }
    } unset;
    g_options.SetByte(OPT_AMBIENT_SOUNDS, 1);
    map.RestartSoundSpots();
    ASSERT_EQ(sound.playing, (std::set<uint32_t>{0}));

    ClickOn(m_options->GetTabButton(2));
    ClickOn(m_options->GetBox(2, 1));  // off
    EXPECT_EQ(g_options.GetByte(OPT_AMBIENT_SOUNDS), 0);
    EXPECT_TRUE(sound.playing.empty());
    ClickOn(m_options->GetBox(2, 0));  // on
    EXPECT_EQ(sound.playing, (std::set<uint32_t>{0}));
}

TEST_F(OptionWindowTest, AnOkAnswerThirtyTwoMarksTheBlock) {
    for (auto [parameter, ok, marked] : {std::tuple{31u, 1u, 0}, {32u, 0u, 0}, {32u, 1u, 1}}) {
        g_options.SetByte(OPT_RESET_MARK, 0);
        PostMessageToPortEx(0, m_options->GetPort(), 0, MESSAGE_BOX_ANSWER, nullptr,
                            std::make_unique<CMsgWord>(parameter), ok);
        m_driver->Frame();
        EXPECT_EQ(g_options.GetByte(OPT_RESET_MARK), marked) << parameter << " " << ok;
    }
}

TEST_F(OptionWindowTest, TheFirstAndTheHotKeyTabs) {
    for (auto [tab, golden] : {std::pair{0, "demo_options_general"}, {3, "demo_options_hot_keys"}}) {
        SCOPED_TRACE(golden);
        if (tab != m_options->GetTab()) ClickOn(m_options->GetTabButton(tab));
        Frame()->FillSurface(demoart::kBackground, nullptr);
        ASSERT_TRUE(m_options->Draw());
        EXPECT_GT(ShareDrawn(*m_options), 0.95);
        EXPECT_TRUE(qmtest::MatchesGolden(Picture(), std::string("tests/windows/golden/") + golden + ".png"));
    }
}

}  // namespace
