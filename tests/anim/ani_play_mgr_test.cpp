/*
 * Drives the play manager frame by frame with a hand-moved clock and fake characters, and checks
 * which entries stay listed and what their objects show. The fixture installs the fake as the
 * character service and its own manager as the global one, then undoes both after each test. A
 * test adds entries, calls Frame to move the clock and update, and looks at the result. An update
 * may delete entries and objects, so the tests ask for an entry by address or handle and watch an
 * object through a CWeakRef taken while it still lives.
 */
#include "anim/ani_play_mgr.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string_view>

#include "anim/ani_object.h"
#include "anim/darkness_overlay.h"
#include "anim/render_queue.h"
#include "data/data_table_writer.h"
#include "platform/message_box.h"
#include "tests/anim/ani_test_util.h"
#include "tests/support/data_fixtures.h"
#include "tests/support/temp_dir.h"

using namespace anitest;

namespace {

// Characters by id; a character that leaves is gone for good.
class FakePlayWorld : public FakeCharacters {
public:
    // Stands behind the opaque CChar handles. The tests change its fields directly to move a
    // character between frames.
    struct Char {
        uint32_t id = 0;
        int32_t mapX = 0, mapY = 0, mapZ = 0;
        int32_t screenX = 0, screenY = 0;
        std::vector<CAniObject*> drawList;
    };
    CChar* Make(uint32_t id, int32_t mapX, int32_t mapY, int32_t screenX = 0, int32_t screenY = 0) {
        auto c = std::make_unique<Char>();
        c->id = id;
        c->mapX = mapX;
        c->mapY = mapY;
        c->screenX = screenX;
        c->screenY = screenY;
        CChar* handle = reinterpret_cast<CChar*>(c.get());
        // The map owns the Char through a pointer, so a handle stays valid while others are added.
        // Making the same id again destroys the earlier Char and leaves its handle dangling, just
        // as Remove does.
        m_chars[id] = std::move(c);
        return handle;
    }
    void Remove(uint32_t id) { m_chars.erase(id); }
    // Throws for an id that is not present, where operator[] would insert an empty pointer and
    // dereference it.
    Char& Get(uint32_t id) { return *m_chars.at(id); }

    uint32_t GetCharId(CChar* character) override { return Of(character)->id; }
    CChar* FindChar(uint32_t id) override {
        if (m_onFind) {
            // The action is moved out and the member cleared before the call, so a lookup made by
            // the action does not run it again. The search comes afterwards and therefore sees any
            // character the action added or removed.
            auto action = std::move(m_onFind);
            m_onFind = nullptr;
            action();
        }
        auto it = m_chars.find(id);
        return it == m_chars.end() ? nullptr : reinterpret_cast<CChar*>(it->second.get());
    }
    void GetCharMapPosition(CChar* character, int32_t* x, int32_t* y, int32_t* z) override {
        *x = Of(character)->mapX;
        *y = Of(character)->mapY;
        *z = Of(character)->mapZ;
    }
    void GetCharScreenPosition(CChar* character, int32_t* x, int32_t* y) override {
        *x = Of(character)->screenX;
        *y = Of(character)->screenY;
    }
    void AddDrawObject(CChar* character, CAniObject* object) override {
        Of(character)->drawList.push_back(object);
    }
    void RemoveDrawObject(CChar* character, CAniObject* object) override {
        // Takes out each matching pointer and does nothing if there is none. The handle is
        // dereferenced without a lookup, so the character must still exist.
        std::erase(Of(character)->drawList, object);
    }

    // Runs once, at the next character lookup (which happens inside the walk).
    std::function<void()> m_onFind;

private:
    // Reverses the cast in Make, so it is valid only for handles that came from there and whose
    // character has not been removed.
    static Char* Of(CChar* character) { return reinterpret_cast<Char*>(character); }
    std::map<uint32_t, std::unique_ptr<Char>> m_chars;
};

class AniPlayMgrTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Animation 1 shows one frame and ends at frame 1 (33 ms); animation 2 lasts long.
        m_world.Write(1, OneLayer({Image(0)}));
        m_world.Write(2, OneLayer({Image(0), Hold(100)}));
        AniServiceSet services;
        services.characters = &m_chars;
        InstallAniServices(services);
        g_pAniPlayMgr = &m_mgr;
    }
    void TearDown() override {
        // Release comes before the services are uninstalled, because deleting an entry linked to a
        // character takes its object out of that character's draw list through them.
        m_mgr.Release();
        g_pAniPlayMgr = nullptr;
        InstallAniServices({});
    }
    // A new object of the animation, playing once.
    CAniObject* Playing(uint32_t animation = 1) {
        // The object is allocated here and handed to an entry or a sequence. Whether the end of
        // the plays also deletes it depends on the entry's flags.
        auto* o = new CAniObject();
        EXPECT_TRUE(o->SetAnimation(animation));
        o->SetMotion(0);
        o->Play(false);
        return o;
    }
    // The clock moves first so that the update sees the new time. The default of 40 ms is longer
    // than one 33 ms animation frame, so one call carries animation 1 past its end.
    void Frame(uint32_t ms = 40) {
        m_world.Clock().Advance(ms);
        m_mgr.UpdateAll();
    }
    // Also asked about entries that may already be deleted, so the pointer serves as an address to
    // look for and must not be read here.
    bool Listed(CAniPlayEntry* e) { return m_mgr.FindEntry(e, false) != nullptr; }

    AniWorld m_world;
    FakePlayWorld m_chars;
    CAniPlayMgr m_mgr;
};

TEST_F(AniPlayMgrTest, RepeatReplayAndRemoveWhenDone) {
    // How an entry can end up: gone with its object, listed with the object hidden, off the list
    // with both still alive, or listed and visible.
    enum End { kRemoved, kHidden, kUnlinked, kStays };
    struct Case {
        int32_t repeat;
        uint8_t replay, removeWhenDone, autoRemove;
        int frames;  // frames until the end shows
        End end;
        bool restarted;  // the object was played again meanwhile
    };
    // With one play, removeWhenDone decides whether the entry leaves the list, and autoRemove
    // whether the object is deleted or, for an entry that stays, hidden. Three repeats take three
    // frames with or without replay, but only replay changes the start time. A repeat of 0 ends
    // like a repeat of 1.
    const Case cases[] = {
        {1, 1, 1, 1, 1, kRemoved, false},
        {1, 1, 0, 1, 1, kHidden, false},
        {1, 1, 1, 0, 1, kUnlinked, false},
        {1, 1, 0, 0, 1, kStays, false},
        {3, 1, 1, 1, 3, kRemoved, true},
        {3, 0, 1, 1, 3, kRemoved, false},
        {0, 1, 1, 1, 1, kRemoved, false},
        {PLAY_FOREVER, 1, 1, 1, 60, kStays, true},
        {PLAY_FOREVER, 0, 1, 1, 60, kStays, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "repeat " << c.repeat << " replay " << int(c.replay) << " rwd "
                                        << int(c.removeWhenDone) << " auto " << int(c.autoRemove));
        CAniObject* object = Playing();
        CWeakRef alive(object);
        const uint32_t started = object->m_startTime;
        CAniPlayEntry* e = m_mgr.AddAtMapPosition(object, 24, 12, 0, c.repeat, c.autoRemove, c.replay, 0);
        // The add call takes no argument for this flag, so it is set on the entry before the first
        // update can use it.
        e->m_removeWhenDone = c.removeWhenDone;
        bool restarted = false;
        // Runs up to the frame before the expected end. With 3 frames it checks frames 1 and 2, in
        // which the entry must still be listed and visible; with 1 frame it does not run at all.
        for (int f = 1; f < c.frames; ++f) {
            Frame();
            ASSERT_TRUE(Listed(e)) << "frame " << f;
            ASSERT_EQ(object->m_hidden, 0);
            restarted |= object->m_startTime != started;
        }
        Frame();
        // The last frame may have deleted the object, so alive is tested before the start time is
        // read.
        restarted |= alive && object->m_startTime != started;
        EXPECT_EQ(restarted, c.restarted);
        switch (c.end) {
            case kRemoved:
                EXPECT_FALSE(Listed(e));
                EXPECT_FALSE(alive);
                break;
            case kHidden:
                EXPECT_TRUE(Listed(e));
                EXPECT_EQ(object->m_hidden, 1);
                break;
            case kUnlinked:
                EXPECT_FALSE(Listed(e));
                ASSERT_TRUE(alive);  // whoever added it deletes it
                // Deleting an entry deletes its object too, even though autoRemove was 0.
                delete e;
                EXPECT_FALSE(alive);
                break;
            case kStays:
                EXPECT_TRUE(Listed(e));
                EXPECT_EQ(object->m_hidden, 0);
                break;
        }
        // Clears what the hidden and staying cases leave listed, so that each case starts with an
        // empty manager.
        m_mgr.Release();
    }
}

// 30 frames of 33 ms make 990 ms, so the first step of 495 ms lands exactly halfway.
TEST_F(AniPlayMgrTest, ACurveFlightOf30FramesLasts990Ms) {
    CAniObject* object = Playing(2);
    CAniPlayEntry* e = m_mgr.AddArc(object, 0, 0, 0, 240, 120, 0, 60, 30, 1);
    EXPECT_EQ(e->m_curve[6], 120.0f);  // control point halfway, at the height
    EXPECT_EQ(e->m_curve[7], 60.0f);
    EXPECT_EQ(e->m_curve[8], 60.0f);
    Frame(495);
    EXPECT_EQ(object->m_mapX, 120);  // (start + 2 control + end) / 4
    EXPECT_EQ(object->m_mapY, 60);
    // The height follows the same formula: (0 + 2 * 60 + 0) / 4 = 30. The object rises to only
    // half the height of the control point.
    EXPECT_EQ(object->m_mapZ, 30);
    Frame(495);
    // At exactly 990 ms the entry is still listed with its object on the target. It takes one more
    // millisecond to remove it.
    ASSERT_TRUE(Listed(e));
    EXPECT_EQ(object->m_mapX, 240);
    EXPECT_EQ(object->m_mapY, 120);
    Frame(1);
    EXPECT_FALSE(Listed(e));

    // No flight time: arrived at once, never a division by zero.
    CAniObject* quick = Playing(2);
    CWeakRef alive(quick);
    // With 0 frames of flight the entry ends on the first update, although animation 2 itself is
    // far from over, and its object is deleted with it.
    CAniPlayEntry* q = m_mgr.AddArc(quick, 0, 0, 0, 10, 10, 0, 5, 0, 1);
    Frame(1);
    EXPECT_FALSE(Listed(q));
    EXPECT_FALSE(alive);
}

TEST_F(AniPlayMgrTest, FadesTakeOneSecond) {
    CAniPlayEntry* out = m_mgr.AddAtMapPosition(Playing(2), 0, 0, 0, PLAY_FOREVER, 1, 1, 0);
    CAniPlayEntry* in = m_mgr.AddAtMapPosition(Playing(2), 0, 0, 0, PLAY_FOREVER, 1, 1, 0);
    m_mgr.FadeOutAll();
    // FadeOutAll marked both entries, so the second one is switched over to fading in by hand.
    in->m_fadeOut = 0;
    in->m_fadeIn = 1;
    Frame(500);
    // Half way; the object's own update then adds its 10 a frame.
    EXPECT_EQ(out->m_pObject->m_alpha, 127 + 10);
    EXPECT_EQ(in->m_pObject->m_alpha, 127 + 10);
    Frame(499);
    // After 999 ms the entry is still there; the step to 1000 ms removes it, although it was set
    // to play forever.
    EXPECT_TRUE(Listed(out));
    Frame(1);
    EXPECT_FALSE(Listed(out));
    // The finished fade leaves the alpha at 255, without the 10 added on top, and clears its own
    // flag.
    EXPECT_EQ(in->m_pObject->m_alpha, 255);
    EXPECT_EQ(in->m_fadeIn, 0);
}

TEST_F(AniPlayMgrTest, EntriesOnACharacterFollowItAndEndWhenItGoes) {
    m_chars.Make(7, 240, 120, 300, 200);
    CChar* seven = m_chars.FindChar(7);
    CAniPlayEntry* onChar = m_mgr.AddOnChar(Playing(2), seven, 24, 12, PLAY_FOREVER, 1, 1, 0);
    CAniPlayEntry* screen = m_mgr.AddOnCharAtScreenOffset(Playing(2), seven, 5, -30, PLAY_FOREVER, 1, 1, 1);
    CAniPlayEntry* text = m_mgr.AddFloatingText("-123", seven, 3000, -9, 40, 0xFF, 1, 1);
    auto* seq = new CAniSequence();
    seq->Add(Playing(2), 0);
    CAniPlayEntry* linked = m_mgr.AddCharLinked(seq, seven, 0, 0, PLAY_FOREVER, 1, 1, 0);
    CAniPlayEntry* unlinked = m_mgr.AddOnChar(Playing(2), seven, 0, 0, PLAY_FOREVER, 0, 1, 0);
    // An entry its keeper removes itself stays where the character was.
    CAniPlayEntry* kept = m_mgr.AddOnChar(Playing(2), seven, 0, 0, PLAY_FOREVER, 0, 1, 0);
    // The user value is what marks a keeper. This entry and the unlinked one are added with the
    // same arguments, yet only this one stays listed when the character goes.
    kept->m_userValue = 9;
    EXPECT_EQ(onChar->m_motionId, 0);
    EXPECT_EQ(onChar->m_aniIndex, 2u);

    // 66 ms are two frames of 33 ms, so what rises by 2 pixels a frame has risen by 4.
    Frame(66);
    const IsoPoint base = CIsoView().MapToScreen(240, 120);
    // The offset is added to the character's map position: 240 + 24 = 264 and 120 + 12 = 132.
    EXPECT_EQ(onChar->m_pObject->m_mapX, 264);
    EXPECT_EQ(onChar->m_pObject->m_mapY, 132);
    // This entry is placed from the character's map position put through the view, not from the
    // screen position 300, 200 that the fake reports. The floating text below does use that one:
    // 300 - 9 = 291.
    EXPECT_EQ(screen->m_pObject->m_screenX, base.x + 5);
    EXPECT_EQ(screen->m_pObject->m_screenY, base.y - 30 - 4);  // risen 2 pixels a frame of 33 ms
    EXPECT_EQ(text->m_textX, 291.0f);
    EXPECT_EQ(text->m_textY, 200.0f - (40 + 4));
    EXPECT_EQ(linked->m_pObject->m_mapX, 240);

    m_chars.Get(7).mapX = 480;
    Frame();
    EXPECT_EQ(linked->m_pObject->m_mapX, 480);

    // Both references are taken now because the next update deletes the first entry, after which
    // its object pointer can no longer be read.
    CWeakRef onCharObject(onChar->m_pObject), unlinkedObject(unlinked->m_pObject);
    m_chars.Remove(7);
    Frame();
    EXPECT_FALSE(Listed(onChar));
    EXPECT_FALSE(onCharObject);
    EXPECT_FALSE(Listed(screen));
    EXPECT_FALSE(Listed(text));
    EXPECT_FALSE(Listed(unlinked));
    // Added with autoRemove 0, so it was only taken off the list. The test has to delete the
    // entry, and its object with it.
    EXPECT_TRUE(unlinkedObject);
    delete unlinked;
    ASSERT_TRUE(Listed(kept));
    EXPECT_EQ(kept->m_kind, PLAY_AT_MAP_POINT);
    EXPECT_EQ(kept->m_pObject->m_mapX, 480);
    // The sequence stays where the character was last.
    ASSERT_TRUE(Listed(linked));
    // The entry changed its kind when the character was lost. The further frame below shows that
    // it now holds its position without one.
    EXPECT_EQ(linked->m_kind, PLAY_SEQUENCE_AT_POINT);
    Frame();
    EXPECT_EQ(linked->m_pObject->m_mapX, 480);
    EXPECT_EQ(linked->m_pObject->m_mapY, 120);

    // A floating text ends after its duration.
    m_chars.Make(8, 0, 0);
    CAniPlayEntry* brief = m_mgr.AddFloatingText("hi", m_chars.FindChar(8), 100, 0, 0, 0, 1, 0);
    // A duration of 100 ms includes its last millisecond: the text is still listed at 100 and gone
    // at 101.
    Frame(100);
    EXPECT_TRUE(Listed(brief));
    Frame(1);
    EXPECT_FALSE(Listed(brief));
}

TEST_F(AniPlayMgrTest, HandlesFindListedEntriesAndClearedEntriesEndOnTheirOwn) {
    CAniPlayEntry* a = m_mgr.AddAtMapPosition(Playing(1), 0, 0, 0, 1, 0, 1, 5);
    CAniPlayEntry* b = m_mgr.AddAtMapPosition(Playing(2), 0, 0, 0, PLAY_FOREVER, 0, 1, 6);
    // With the flag off, finished plays alone would leave these entries listed, so the removal of
    // the first one below comes from clearing its user value.
    a->m_removeWhenDone = b->m_removeWhenDone = 0;
    EXPECT_NE(a->m_handle, 0u);
    EXPECT_NE(a->m_handle, b->m_handle);
    EXPECT_EQ(m_mgr.FindEntryByHandle(a->m_handle, true), a);
    EXPECT_EQ(m_mgr.FindEntryByHandle(b->m_handle, false), b);
    // Handles given to entries are not 0, so 0 can stand for no entry and finds nothing.
    EXPECT_EQ(m_mgr.FindEntryByHandle(0, false), nullptr);
    EXPECT_EQ(m_mgr.FindEntryByHandle(b->m_handle + 1, false), nullptr);

    // Without its keeper an entry is removed once its plays are over; one
    // that is kept only stops.
    const uint32_t handleA = a->m_handle;
    m_mgr.ClearUserValues(5);
    // With true, an entry is found only while it still has its user value; with false, being
    // listed is enough.
    EXPECT_EQ(m_mgr.FindEntryByHandle(handleA, true), nullptr);
    EXPECT_EQ(m_mgr.FindEntryByHandle(handleA, false), a);
    Frame();
    Frame();
    EXPECT_EQ(m_mgr.FindEntryByHandle(handleA, false), nullptr);
    EXPECT_EQ(m_mgr.FindEntryByHandle(b->m_handle, true), b);
    // Removes the entry at once, without an update, although it plays forever and its
    // removeWhenDone is off.
    m_mgr.RemoveByUserValue(6);
    EXPECT_EQ(m_mgr.GetCount(), 0u);
    // A removed entry's handle finds nothing, also after new entries.
    CAniPlayEntry* c = m_mgr.AddAtMapPosition(Playing(2), 0, 0, 0, 1, 1, 1, 0);
    EXPECT_NE(c->m_handle, handleA);
    EXPECT_EQ(m_mgr.FindEntryByHandle(handleA, false), nullptr);
}

TEST_F(AniPlayMgrTest, EntriesTakenOutDuringTheWalkAreNeverUsedAfterwards) {
    m_chars.Make(7, 0, 0);
    // Added first so that it is stepped first. Being on a character, it causes the lookup that
    // fires the hook while the others still wait in the list.
    CAniPlayEntry* walking = m_mgr.AddOnChar(Playing(2), m_chars.FindChar(7), 0, 0, PLAY_FOREVER, 1, 1, 0);
    CAniPlayEntry* tagged1 = m_mgr.AddAtMapPosition(Playing(2), 0, 0, 0, PLAY_FOREVER, 1, 1, 5);
    CAniPlayEntry* other = m_mgr.AddAtMapPosition(Playing(2), 0, 0, 0, PLAY_FOREVER, 1, 1, 6);
    CAniPlayEntry* tagged2 = m_mgr.AddAtMapPosition(Playing(2), 0, 0, 0, PLAY_FOREVER, 1, 1, 5);
    CAniPlayEntry* added = nullptr;
    CWeakRef walkingObject(walking->m_pObject);
    // While the first entry looks its character up: remove it and the tagged ones, add one.
    m_chars.m_onFind = [&] {
        // This removes the very entry whose update is running, so the walk must cope with losing
        // its current entry, later ones, and gaining a new one.
        EXPECT_TRUE(m_mgr.RemoveByObject(walking->m_pObject));
        m_mgr.RemoveByUserValue(5);
        added = m_mgr.AddAtMapPosition(Playing(2), 0, 0, 0, PLAY_FOREVER, 1, 1, 0);
    };
    Frame();
    EXPECT_FALSE(walkingObject);
    // The survivors keep their order and the new entry comes last.
    EXPECT_EQ(m_mgr.Entries(), (std::vector<CAniPlayEntry*>{other, added}));
    EXPECT_FALSE(Listed(tagged1));
    EXPECT_FALSE(Listed(tagged2));
    EXPECT_FALSE(m_mgr.RemoveByObject(nullptr));
    Frame();
    EXPECT_EQ(m_mgr.GetCount(), 2u);

    // Everything taken out while an entry is being stepped.
    CAniPlayEntry* follower = m_mgr.AddOnChar(Playing(2), m_chars.FindChar(7), 0, 0, PLAY_FOREVER, 1, 1, 0);
    CWeakRef followerObject(follower->m_pObject);
    // Set only after the test's own FindChar call above, which would otherwise have used up the
    // hook before the walk began.
    m_chars.m_onFind = [&] { m_mgr.Release(); };
    Frame();
    EXPECT_FALSE(followerObject);
    EXPECT_EQ(m_mgr.GetCount(), 0u);
}

TEST_F(AniPlayMgrTest, SequencesPlayTheirItemsInTurn) {
    auto* seq = new CAniSequence();
    CAniObject* a = Playing(1);
    CAniObject* b = Playing(1);
    seq->Add(a, 2);
    seq->Add(b, 1);
    seq->Add(nullptr, 3);  // ignored
    // The sequence as a whole is repeated twice, on top of the counts that its items carry.
    CAniPlayEntry* e = m_mgr.AddObjectEntry(seq, 48, 24, 0, 2, 1, 1);
    CWeakRef aliveA(a), aliveB(b);
    std::vector<CAniObject*> shown;
    // The limit of 20 frames ends the loop even if the sequence never does; 11 are expected.
    for (int f = 0; f < 20 && Listed(e); ++f) {
        Frame();
        // The update may just have deleted the entry, so it is looked up again before its object
        // is read.
        if (Listed(e)) shown.push_back(e->m_pObject);
    }
    // a twice, b once, twice over. A play shows for two frames: one to run, one
    // in which it is found stopped and the next starts (the first play began
    // when the entry was added).
    const std::vector<CAniObject*> expect = {a, a, a, b, b, a, a, a, a, b, b};
    EXPECT_EQ(shown, expect);
    EXPECT_FALSE(Listed(e));
    EXPECT_FALSE(aliveA);
    EXPECT_FALSE(aliveB);

    // Empty sequences and none at all end at once.
    CAniPlayEntry* empty = m_mgr.AddObjectEntry(new CAniSequence(), 0, 0, 0, 1, 1, 1);
    CAniPlayEntry* none = m_mgr.AddCharLinked(nullptr, nullptr, 0, 0, 1, 1, 1, 0);
    Frame();
    EXPECT_FALSE(Listed(empty));
    EXPECT_FALSE(Listed(none));
}

TEST_F(AniPlayMgrTest, LightsFollowTheirObjectsAndGoWithThem) {
    CDarknessOverlay overlay;
    CAniPlayEntry* e = m_mgr.AddAtMapPosition(Playing(2), 0, 0, 0, PLAY_FOREVER, 1, 1, 0);
    EXPECT_EQ(e->AttachLight(3), -1);  // no overlay
    g_pDarknessOverlay = &overlay;
    m_chars.Make(7, 240, 120);
    CAniPlayEntry* mark = m_mgr.AddOnChar(Playing(2), m_chars.FindChar(7), 0, 0, PLAY_FOREVER, 1, 1, 0);
    const int32_t id = mark->AttachLight(3);
    ASSERT_NE(id, -1);
    // The second call keeps a single light and only gives it the new radius, so an id held by the
    // caller stays good.
    EXPECT_EQ(mark->AttachLight(4), id);  // replaced: the id comes back
    EXPECT_EQ(overlay.GetLightCount(), 1u);
    m_chars.Get(7).mapX = 480;
    Frame();
    const DarknessLight* light = overlay.FindLight(id);
    ASSERT_NE(light, nullptr);
    // The light is compared with the object's screen position after the move, so it must have been
    // updated along with its entry.
    EXPECT_EQ(light->m_x, mark->m_pObject->m_screenX);
    EXPECT_EQ(light->m_y, mark->m_pObject->m_screenY);
    EXPECT_EQ(light->m_radius, 4);
    m_mgr.RemoveByObject(mark->m_pObject);
    EXPECT_EQ(overlay.GetLightCount(), 0u);
    // The overlay ends with this test body, while TearDown still releases the first entry, so the
    // global pointer must be cleared before that.
    g_pDarknessOverlay = nullptr;
}

TEST_F(AniPlayMgrTest, OwnersTagsLinksAndQueueing) {
    CChar* owner = m_chars.Make(7, 0, 0);
    CAniObject* owned = Playing(2);
    owned->SetOwner(owner);
    auto* seq = new CAniSequence();
    CAniObject* waiting = Playing(2);
    waiting->SetOwner(owner);
    seq->Add(Playing(2), 0);
    seq->Add(waiting, 0);
    CAniPlayEntry* a = m_mgr.AddAtMapPosition(owned, 0, 0, 0, PLAY_FOREVER, 1, 1, 3);
    m_mgr.AddObjectEntry(seq, 0, 0, 0, PLAY_FOREVER, 1, 1);
    // Reaches the objects that wait in a sequence as well as the one being shown, so none keeps a
    // pointer to an owner that goes away.
    m_mgr.DetachOwner(owner);
    EXPECT_EQ(owned->m_pOwner, nullptr);
    EXPECT_EQ(waiting->m_pOwner, nullptr);

    EXPECT_EQ(m_mgr.FindEntry(a, true), a);
    // Only entries with the given value are touched: clearing 4 leaves the entry tagged 3 as it
    // was.
    m_mgr.ClearUserValues(4);
    EXPECT_EQ(m_mgr.FindEntry(a, true), a);
    m_mgr.ClearUserValues(3);
    EXPECT_EQ(m_mgr.FindEntry(a, true), nullptr);
    EXPECT_EQ(m_mgr.FindEntry(a, false), a);
    EXPECT_EQ(m_mgr.FindEntry(nullptr, false), nullptr);

    // A linked entry's object is drawn by its character, not queued.
    EXPECT_FALSE(AttachPlayEntryToChar(owner, nullptr));
    EXPECT_TRUE(AttachPlayEntryToChar(owner, a));
    EXPECT_TRUE(AttachPlayEntryToChar(owner, a));
    // Attaching the same entry twice succeeds both times but puts its object in the draw list
    // once.
    EXPECT_EQ(m_chars.Get(7).drawList, std::vector<CAniObject*>{owned});
    m_mgr.AddFloatingText("up", owner, 5000, 0, 0, 0x00FF00, 1, 0);
    Frame();
    CRenderQueue queue;
    m_mgr.QueueAll(queue);
    // Three entries are listed, but the linked one is skipped. That leaves the object of the
    // sequence and the text, in the order they were added.
    ASSERT_EQ(queue.GetCount(), 2u);
    EXPECT_EQ(queue.Nodes()[0].m_kind, QUEUE_NODE_OBJECT);
    EXPECT_EQ(queue.Nodes()[1].m_text, "up");
    // Deleting the entry takes its object out of the character's list.
    EXPECT_TRUE(m_mgr.RemoveByObject(owned));
    EXPECT_TRUE(m_chars.Get(7).drawList.empty());
    // A linked entry whose character went away is deleted without it.
    CAniPlayEntry* b = m_mgr.AddAtMapPosition(Playing(2), 0, 0, 0, PLAY_FOREVER, 1, 1, 0);
    AttachPlayEntryToChar(owner, b);
    m_chars.Remove(7);
    // The character must be looked up rather than used through an old handle, since the fake would
    // dereference a destroyed Char.
    EXPECT_TRUE(m_mgr.RemoveByObject(b->m_pObject));
}

TEST_F(AniPlayMgrTest, FindAniByNameMatchesExactlyAndGivesZeroWhenAbsent) {
    TablePlan layout;
    layout.rows = 4;
    ColumnPlan names;
    names.type = kColText;
    names.width = 32;
    // One name appears twice, with indexes 12 and 99. The expected 12 shows that the first row
    // wins.
    names.texts = {"Cursor", "CommonIcons", "Cursor", "Club_Mark#1"};
    ColumnPlan index;
    index.type = kColInt;
    index.param = 4;
    index.values = {{12}, {40}, {99}, {3120}};
    layout.columns = {names, index};
    qmtest::TempDir dir;
    qmtest::WriteDataFile(dir.Path(), PLAY_NAME_TABLE_FILE, layout);
    SetDatabaseFolder(dir.Path());
    EXPECT_EQ(FindAniByName("Cursor"), 0u);  // nothing loaded yet
    // The folder has to be set before this call, which loads the table that the lookups below
    // search.
    ASSERT_TRUE(m_mgr.Init());
    SetDatabaseFolder("");
    struct Case {
        const char* name;
        uint32_t index;
    };
    // A difference in case, a missing last letter, a trailing space, an empty name and a null
    // pointer each give 0.
    for (const Case& c :
         {Case{"Cursor", 12}, Case{"CommonIcons", 40}, Case{"Club_Mark#1", 3120}, Case{"cursor", 0},
          Case{"Curso", 0}, Case{"Cursor ", 0}, Case{"", 0}, Case{nullptr, 0}})
        EXPECT_EQ(FindAniByName(c.name), c.index) << (c.name ? c.name : "null");
    // Without a global manager the lookup gives 0 as well. TearDown releases the manager through
    // the member, so clearing the pointer early does no harm.
    g_pAniPlayMgr = nullptr;
    EXPECT_EQ(FindAniByName("Cursor"), 0u);
}

// A damaged name table that claims more rows than its bytes could hold is
// refused with the file's short-read box before the manager walks a row: ten
// bytes, one column of no data and 2^31 - 1 rows, which it would walk one by
// one.
TEST_F(AniPlayMgrTest, ANameTableClaimingMoreRowsThanItsBytesLoadsNothing) {
    const uint8_t damaged[] = {1, 0, 0, 0, 0xff, 0xff, 0xff, 0x7f, 0, 5};
    qmtest::TempDir dir;
    char name[16];
    // The file name is the table number padded to four digits, and must match the name under which
    // the loader looks for it.
    std::snprintf(name, sizeof name, "%04d.Z5D", PLAY_NAME_TABLE_FILE);
    dir.WriteFile(name, std::string_view(reinterpret_cast<const char*>(damaged), sizeof damaged));
    SetDatabaseFolder(dir.Path());
    // Must exist before Init runs so that the box is recorded. Exactly one is expected, and the
    // result of Init itself is not checked.
    plat::ScopedMessageBoxRecorder boxes;
    m_mgr.Init();
    SetDatabaseFolder("");
    EXPECT_EQ(boxes.Boxes().size(), 1u);
}

}  // namespace
