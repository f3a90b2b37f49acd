// A box a window raises, met as a player meets it: a click on the window
// where the box leaves it bare brings the window to the front and the box
// with it, still over it; the window closed, the box goes.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "tests/support/window_driver.h"
#include "ui/base_window.h"
#include "ui/message_box.h"
#include "ui/window_mgr.h"

namespace uitest {

// The message boxes shown at the top level.
inline std::set<CMessageBox*> ShownBoxes(CWindowMgr& mgr) {
    std::set<CMessageBox*> boxes;
    for (CMsgObject* w : mgr.Children())
        if (auto* box = dynamic_cast<CMessageBox*>(w); box && box->IsDrawOn()) boxes.insert(box);
    return boxes;
}

// A point of the window that neither the box nor any of the window's shown
// parts covers (a press there is the window's own); false when there is none.
inline bool BarePoint(CBaseWindow* window, CMessageBox* box, int32_t* x, int32_t* y) {
    window->UpdateRect();
    const WindowRect r = window->GetRect();
    const WindowRect covered = box->Extent();
    for (int32_t py = r.top + 2; py < r.bottom - 2; py += 3)
        for (int32_t px = r.left + 2; px < r.right - 2; px += 3) {
            if (covered.Contains(px, py) || !window->HitTest(px, py)) continue;
            bool onPart = false;
            if (const CBaseWindow::ChildList* children = window->Children())
                for (CBaseWindow* part : *children) {
                    if (!part || !part->IsDrawOn()) continue;
                    part->UpdateRect();
                    // A margin round each part: a press near one is no press on it.
                    const WindowRect& p = part->GetRect();
                    if (px >= p.left - 3 && px < p.right + 3 && py >= p.top - 3 && py < p.bottom + 3)
                        onPart = true;
                }
            if (onPart) continue;
            *x = px;
            *y = py;
            return true;
        }
    return false;
}

// The box that `raise` made the window raise stays over it when the window
// is clicked and goes once `close` has put the window away.
inline void ExpectBoxGoesWithItsWindow(qmtest::WindowDriver& driver, CBaseWindow* window,
                                       const std::function<void()>& raise,
                                       const std::function<void()>& close) {
    ASSERT_TRUE(window->IsVisibleInTree());
    CWindowMgr& mgr = driver.Mgr();
    const std::set<CMessageBox*> before = ShownBoxes(mgr);
    raise();
    driver.Frame();
    CMessageBox* box = nullptr;
    for (CMessageBox* shown : ShownBoxes(mgr))
        if (!before.count(shown)) box = shown;
    ASSERT_NE(box, nullptr) << "no box raised";
    CWeakRef boxRef(box);
    int32_t x = 0, y = 0;
    ASSERT_TRUE(BarePoint(window, box, &x, &y)) << "no bare point of the window to click";
    // The click as a player makes it: the pointer arrives, rests, presses.
    driver.MoveTo(x, y);
    driver.Frame();
    driver.Press(0, x, y);
    driver.Release(0, x, y);
    driver.Frame(2);
    ASSERT_TRUE(boxRef) << "the click took the box";
    EXPECT_TRUE(box->IsDrawOn()) << "the click put the box away";
    // Later in the manager's list is drawn later: over.
    int windowAt = -1, boxAt = -1, i = 0;
    for (CMsgObject* w : mgr.Children()) {
        if (w == window) windowAt = i;
        if (w == box) boxAt = i;
        ++i;
    }
    EXPECT_GT(boxAt, windowAt) << "the box fell behind its window";
    close();
    driver.Frame(2);
    EXPECT_FALSE(boxRef && boxRef.GetAs<CBaseWindow>()->IsDrawOn())
        << "the box stayed after its window closed";
}

}  // namespace uitest
