/*
 * Runs the animation manager from request to release on small files written into a test folder.
 * CreateNewObjAni turns a number into a shared, counted animation in that number's slot, and
 * ReleaseObjAni takes one count off by id; the slot and ChildCount then show whether the animation
 * is gone. Failures return null and leave their text in a recorded message box, so the tests count
 * boxes as well as results. CAniObject appears as a holder that must not keep a pointer to a
 * released animation. The last test goes through the global manager and therefore sets up and
 * undoes the globals itself.
 */
#include "anim/ani_mgr.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "anim/ani_node.h"
#include "anim/ani_object.h"
#include "anim/ani_services.h"
#include "anim/anim_startup.h"
#include "anim/obj_ani.h"
#include "core/draw_object.h"
#include "core/global_objects.h"
#include "platform/message_box.h"
#include "tests/anim/ani_test_util.h"
#include "tests/support/golden_image.h"

using namespace anitest;

TEST(AniMgrTest, NumbersFromMaxObjAniOnAreRefusedWithTheErrorBox) {
    AniWorld world;
    // 9998 is the highest number accepted, so the file exists and the limit is tested from both
    // sides.
    world.Write(9998, OneLayer({Image(0)}));
    EXPECT_EQ(world.Mgr().CreateNewObjAni(9999, nullptr), nullptr);
    ASSERT_EQ(world.Boxes().size(), 1u);
    EXPECT_EQ(world.Boxes()[0].caption, "Z5MessageBox");
    EXPECT_EQ(world.LastBoxText(), "CAniMgr::CreateNewObjAni() Error, dwIndex[9999]>=MAX_OBJANI[9999]");
    CObjAni* last = world.Mgr().CreateNewObjAni(9998, nullptr);
    ASSERT_NE(last, nullptr);
    EXPECT_STREQ(last->m_name, "9998");
}

TEST(AniMgrTest, RequestsShareOneAnimationUntilTheLastRelease) {
    AniWorld world;
    world.Write(12, OneLayer({Image(0)}));
    CObjAni* a = world.Mgr().CreateNewObjAni(12, nullptr);
    CObjAni* b = world.Mgr().CreateNewObjAni(12, nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->m_refCount, 2);
    // The name is the number padded to four digits, as in the file name.
    EXPECT_STREQ(a->m_name, "0012");
    EXPECT_EQ(world.Mgr().ChildCount(), 1);
    world.Mgr().ReleaseObjAni(a->GetId());
    EXPECT_EQ(world.Mgr().GetSlot(12), a);
    // The first release left one count, so the pointer is still good for reading the id here.
    // After this call the animation is gone and the pointer may only be compared, not followed.
    world.Mgr().ReleaseObjAni(a->GetId());
    EXPECT_EQ(world.Mgr().GetSlot(12), nullptr);
    EXPECT_EQ(world.Mgr().ChildCount(), 0);
}

TEST(AniMgrTest, ResidentAnimationsStayUntilReleaseAll) {
    AniWorld world;
    world.Write(3, OneLayer({Image(0)}));
    CAniObject object;
    ASSERT_TRUE(object.SetAnimation(3));
    // This flag makes the animation resident: when the object lets go, the count falls to 0 but
    // the slot stays filled, so the pointer taken next remains usable until ReleaseAll.
    object.SetAniFlag(1);
    CObjAni* ani = object.GetAni();
    object.Release();
    EXPECT_EQ(ani->m_refCount, 0);
    EXPECT_EQ(world.Mgr().GetSlot(3), ani);
    world.Mgr().ReleaseAll();
    EXPECT_EQ(world.Mgr().GetSlot(3), nullptr);
    EXPECT_EQ(world.Mgr().ChildCount(), 0);
}

TEST(AniMgrTest, ReleaseAllLeavesHoldersWithoutAnAnimation) {
    AniWorld world;
    world.Write(3, OneLayer({Image(0)}));
    CAniObject object;
    ASSERT_TRUE(object.SetAnimation(3));
    object.SetMotion(0);
    object.Play(false);
    // The object still counts as a holder here. ReleaseAll has to clear its pointer too, or the
    // Update and Draw below would run on a deleted animation; without one, both simply return
    // true.
    world.Mgr().ReleaseAll();
    EXPECT_EQ(object.GetAni(), nullptr);
    EXPECT_TRUE(object.Update());
    EXPECT_TRUE(object.Draw());
}

TEST(AniMgrTest, AMissingOrMalformedFileIsReportedOnceAndNotReadAgain) {
    AniWorld world;
    // Version 14 with one motion announced, and then the file ends.
    world.WriteBytes(7, {14, 1, 0});  // short
    for (int request = 0; request < 3; ++request) {
        SCOPED_TRACE(request);
        // A failed number is remembered, so the second and third requests return null without a
        // new box and the total stays at two. Other numbers still load, as the request for 6 shows
        // at the end.
        EXPECT_EQ(world.Mgr().CreateNewObjAni(5, nullptr), nullptr);
        EXPECT_EQ(world.Mgr().CreateNewObjAni(7, nullptr), nullptr);
        EXPECT_EQ(world.Mgr().ChildCount(), 0);
        // The file layer's Retry/Cancel (answered Cancel), then the short read:
        // each at the first request only.
        ASSERT_EQ(world.Boxes().size(), 2u);
        EXPECT_EQ(world.Boxes()[0].type, plat::MB_RETRYCANCEL);
        EXPECT_NE(world.LastBoxText().find("CObjAni::LoadAniFile() Error, short read"), std::string::npos);
    }
    world.Write(6, OneLayer({Image(0)}));
    EXPECT_NE(world.Mgr().CreateNewObjAni(6, nullptr), nullptr);
}

// What an animation builds stays within what its file holds: a file past
// the largest an animation is read from (a damaged one, 1 GiB long) is
// refused before anything is allocated for it; a long layer no ramp targets
// takes no per-frame tables; and ramps over more long layers than the file's
// elements pay for are refused.
TEST(AniMgrTest, WhatAFileBuildsStaysWithinWhatItHolds) {
    AniWorld world;
    world.Write(7, OneLayer({Image(0)}));
    std::filesystem::resize_file(world.Folder() + "/0007.z5a", uintmax_t(1) << 30);
    EXPECT_EQ(world.Mgr().CreateNewObjAni(7, nullptr), nullptr);
    ASSERT_EQ(world.Boxes().size(), 1u);
    EXPECT_NE(world.LastBoxText().find("0007.z5a] / size"), std::string::npos) << world.LastBoxText();

    // 255 layers of about 36 minutes each, from two elements a layer.
    std::vector<AniFileLayer> plain, ramped;
    for (int k = 0; k < 255; ++k) {
        plain.push_back(Layer({Image(0), Image(65000)}));
        // The ramp in layer k targets layer k, so all 255 layers need a table. At 65000 frames
        // each that is over 16 million entries, from a file of 510 elements.
        ramped.push_back(Layer({Image(65000), Ramp(ANI_NODE_ALPHA_RAMP, 0, false, 1, 0, uint8_t(k))}));
    }
    const AniFile plainFile = File(ANI_LATEST_VERSION, {Motion(0, {Direction(1, std::move(plain))})});
    const AniFile rampedFile = File(ANI_LATEST_VERSION, {Motion(0, {Direction(1, std::move(ramped))})});
    // Changing the layers built above changes these bytes, and they then no longer match the fuzz
    // seeds of these names.
    EXPECT_TRUE(qmtest::MatchesFuzzSeed("ani_file", "long_layers", WriteAniFile(plainFile)));
    EXPECT_TRUE(qmtest::MatchesFuzzSeed("ani_file", "long_layers_ramped", WriteAniFile(rampedFile)));
    world.Write(8, plainFile);
    CObjAni* ani = world.Mgr().CreateNewObjAni(8, nullptr);
    ASSERT_NE(ani, nullptr);
    size_t tables = 0;
    for (const CAniLayer& layer : ani->m_motions[0].m_layers[1]) {
        EXPECT_GT(layer.FrameCount(), 60000u);
        // Capacity is added up instead of size, so memory reserved but not filled would be noticed
        // as well.
        tables += layer.m_alphaTable.capacity() + layer.m_valueTable.capacity();
        // Without a table a layer answers with fixed values at any frame: alpha 255 and value 0.
        EXPECT_EQ(layer.AlphaAt(30000), 255);
        EXPECT_EQ(layer.ValueAt(30000), 0);
    }
    EXPECT_EQ(tables, 0u);

    world.Write(9, rampedFile);
    // The targets are all valid layers, so the refusal comes from the total size of the tables,
    // not from a target out of range.
    EXPECT_EQ(world.Mgr().CreateNewObjAni(9, nullptr), nullptr);
    EXPECT_NE(world.LastBoxText().find("ramp tables past"), std::string::npos) << world.LastBoxText();
}

TEST(AniMgrTest, ChildAnimationsLoadWithTheirParentAndGoWithIt) {
    AniWorld world;
    world.Write(1, OneLayer({Child(0, 2), Image(1)}));
    world.Write(2, OneLayer({Image(0), Hold(9)}));
    CObjAni* parent = world.Mgr().CreateNewObjAni(1, nullptr);
    ASSERT_NE(parent, nullptr);
    ASSERT_NE(world.Mgr().GetSlot(2), nullptr);
    // The parent's child node holds the single count, so releasing the parent takes animation 2
    // away with it.
    EXPECT_EQ(world.Mgr().GetSlot(2)->m_refCount, 1);
    // The child node lasts as long as the child's longest layer (end node at frame 11).
    CAniNode* child = parent->m_motions[0].m_layers[1][0].m_slots[0];
    // Frames 0 to 11 make 12 frames of 33 ms, so 396 ms.
    EXPECT_EQ(child->GetDuration(), 12u * 33);
    world.Mgr().ReleaseObjAni(parent->GetId());
    EXPECT_EQ(world.Mgr().GetSlot(1), nullptr);
    EXPECT_EQ(world.Mgr().GetSlot(2), nullptr);
}

TEST(AniMgrTest, ChildrenLeadingBackToALoadingAnimationRefuseTheChainOnce) {
    AniWorld world;
    // Animation 1 leads through 2 and 3 back to 1, and 4 contains itself directly. One box is
    // expected for the whole chain, not one per animation in it, and nothing half loaded may stay
    // behind.
    world.Write(1, OneLayer({Child(0, 2)}));
    world.Write(2, OneLayer({Image(0), Child(1, 3)}));
    world.Write(3, OneLayer({Child(0, 1)}));
    world.Write(4, OneLayer({Child(0, 4)}));
    world.Write(6, OneLayer({Image(0)}));
    for (uint32_t number : {1u, 4u}) {
        SCOPED_TRACE(number);
        const size_t before = world.Boxes().size();
        EXPECT_EQ(world.Mgr().CreateNewObjAni(number, nullptr), nullptr);
        EXPECT_EQ(world.Boxes().size(), before + 1);
        EXPECT_NE(world.LastBoxText().find("contains itself"), std::string::npos);
        EXPECT_EQ(world.Mgr().ChildCount(), 0);
        // The loop mark has to be cleared once the outer request has failed, or it would carry
        // over into later loads.
        EXPECT_FALSE(world.Mgr().LoopFound());
    }
    // Loading goes on normally afterwards.
    EXPECT_NE(world.Mgr().CreateNewObjAni(6, nullptr), nullptr);
}

TEST(AniMgrTest, StartUpMakesTheGlobalManagerAndDrawableObjectsUseIt) {
    // The request for the missing file 8 raises a message box, which the recorder takes.
    plat::ScopedMessageBoxRecorder boxes;
    qmtest::TempDir dir;
    const std::string oldFolder = g_config.m_folders[FOLDER_ANIMATION];
    g_config.m_folders[FOLDER_ANIMATION] = dir.Path();
    dir.WriteFile("0007.z5a", WriteAniFile(OneLayer({Image(0)})));
    // Has to come before CreateGlobal, which needs the factory for the manager's slot.
    InstallAnimGlobals();
    ASSERT_TRUE(CreateGlobal(GlobalSlot::AniMgr));
    ASSERT_NE(g_pAniMgr, nullptr);
    EXPECT_TRUE(g_pAniMgr->IsReady());
    {
        CDrawObject drawable;
        ASSERT_TRUE(drawable.CreateNamedWithAni(DRAW_TYPE_NO_UNDERLAY, "x", 7, false));
        CAniObject* object = drawable.GetAniObject();
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->m_underlayMode, ANI_UNDERLAY_OFF_MODE);
        object->SetScreenPosition(4, 5, 0);
        EXPECT_EQ(drawable.GetX(), 4);
        // The drawable's layer follows the object's screen y, so the 5 set above comes back as the
        // layer.
        EXPECT_EQ(drawable.GetLayer(), 5);
        EXPECT_EQ(g_pAniMgr->GetSlot(7)->m_refCount, 1);
        EXPECT_FALSE(drawable.CreateWithAni(1, 0, 8, false));  // no file 8
    }
    EXPECT_EQ(g_pAniMgr->GetSlot(7), nullptr);
    DestroyGlobal(GlobalSlot::AniMgr);
    EXPECT_EQ(g_pAniMgr, nullptr);
    ClearGlobalFactories();
    SetAniNameLookup(nullptr);
    g_config.m_folders[FOLDER_ANIMATION] = oldFolder;
}
