// Edit boxes reached as a player's hand reaches them: the pointer comes to a
// box, rests, presses and lets go (through the input queue), then types. The
// typing lands in the box pressed, and the box typed into before it keeps
// what it held: a press that left the keys with the last box would type over
// it instead.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/window_driver.h"
#include "ui/base_window.h"
#include "ui/edit_box.h"
#include "ui/window_mgr.h"

namespace qmtest {

// The shown edit boxes of the window and its children, in child order.
inline std::vector<CEditBox*> ShownEditBoxes(CBaseWindow* window) {
    std::vector<CEditBox*> out;
    if (!window || !window->IsDrawOn()) return out;
    if (auto* box = dynamic_cast<CEditBox*>(window)) out.push_back(box);
    if (const CBaseWindow::ChildList* children = window->Children())
        for (auto* n = children->First(); n != children->End(); n = n->m_pNext)
            for (CEditBox* box : ShownEditBoxes(n->m_pData)) out.push_back(box);
    return out;
}

// Each box in turn: a press in its middle, then a digit (a numeric box) or a
// short word typed. The box pressed has the keys and holds what was typed;
// the box before it holds what it held.
inline void ExpectEachBoxTakesAPressAndTheTyping(WindowDriver& driver, const std::vector<CEditBox*>& boxes) {
    CEditBox* previous = nullptr;
    std::string previousText;
    char word[] = "qa";
    for (size_t i = 0; i < boxes.size(); ++i) {
        CEditBox* box = boxes[i];
        box->UpdateRect();
        const WindowRect r = box->GetRect();
        SCOPED_TRACE(::testing::Message()
                     << "box " << i << " of " << boxes.size() << ", " << box->GetName() << " at " << r.left
                     << "," << r.top << "-" << r.right << "," << r.bottom);
        ASSERT_LT(r.left, r.right);
        driver.Click(0, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
        driver.Frame();
        EXPECT_TRUE(box->IsFocused()) << "the press left the keys with "
                                      << (g_pWindowMgr && g_pWindowMgr->GetFocusedEditBox()
                                              ? g_pWindowMgr->GetFocusedEditBox()->GetName()
                                              : "no box");
        const std::string typed = box->IsNumeric() ? "1" : word;
        ++word[1];
        driver.Type(typed);
        driver.Frame();
        const std::string text = box->GetCurrentText();
        EXPECT_NE(text.find(typed), std::string::npos) << "holds \"" << text << "\"";
        if (previous) {
            EXPECT_EQ(std::string(previous->GetCurrentText()), previousText) << previous->GetName();
        }
        previous = box;
        previousText = text;
    }
}

}  // namespace qmtest
