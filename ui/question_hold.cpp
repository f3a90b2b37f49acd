#include "ui/question_hold.h"

#include <algorithm>
#include <vector>

#include "core/base_object.h"
#include "core/input_mgr.h"
#include "platform/keyboard.h"
#include "ui/base_window.h"
#include "ui/button.h"
#include "ui/message_box.h"
#include "ui/ui_services.h"
#include "ui/window_mgr.h"

namespace {

struct QuestionHold {
    CWeakRef owner, box;
    std::vector<CWeakRef> live;
    bool ownerShown =
        false;  // a window that asks before it shows (a fee before a storage) keeps its question
};

std::vector<QuestionHold>& Holds() {
    static std::vector<QuestionHold> holds;
    return holds;
}

// Shown, undecided and still a question: a box that now tells the player
// something (its CANCEL hidden) holds nothing.
bool IsAsking(CMessageBox* box) {
    if (!box || !box->IsDrawOn() || box->GetResult() != MESSAGE_BOX_RESULT_NONE) return false;
    CButton* cancel = box->GetCancelButton();
    return cancel && cancel->IsDrawOn();
}

bool IsOpen(const CWeakRef& ref) {
    return IsAsking(ref.GetAs<CMessageBox>());
}

// The holds still open, the rest forgotten.
std::vector<QuestionHold>& OpenHolds() {
    std::vector<QuestionHold>& holds = Holds();
    std::erase_if(holds, [](const QuestionHold& hold) { return !hold.owner || !IsOpen(hold.box); });
    return holds;
}

bool Related(CBaseWindow* a, CBaseWindow* b) {
    return a == b || a->IsChildOf(b) || b->IsChildOf(a);
}

// Runs the input of the windows that are still live inside a held one.
void ProcessInputOf(const std::vector<CWeakRef>& windows) {
    for (const CWeakRef& ref : windows)
        if (auto* window = ref.GetAs<CBaseWindow>(); window && window->IsInputEnabledInTree())
            window->ProcessInput();
}

}  // namespace

void HoldWhileAsking(CBaseWindow* owner, CMessageBox* box, std::initializer_list<CBaseWindow*> live) {
    if (!owner || !box) return;
    box->SetResult(MESSAGE_BOX_RESULT_NONE);
    std::vector<QuestionHold>& holds = OpenHolds();
    std::erase_if(holds, [&](const QuestionHold& hold) { return hold.box.Get() == box; });
    QuestionHold hold{CWeakRef(owner), CWeakRef(box), {}, owner->IsVisibleInTree()};
    for (CBaseWindow* control : live)
        if (control) hold.live.emplace_back(control);
    holds.push_back(std::move(hold));
}

CMessageBox* GetHoldingQuestion(CBaseWindow* window) {
    if (!window) return nullptr;
    for (const QuestionHold& hold : OpenHolds())
        if (Related(hold.owner.GetAs<CBaseWindow>(), window)) return hold.box.GetAs<CMessageBox>();
    return nullptr;
}

bool ProcessHeldInput(CBaseWindow* window) {
    if (!GetHoldingQuestion(window)) return false;
    CWeakRef self(window);
    // The questions that sit inside the window answer as ever, and its live
    // controls (a close button) work.
    std::vector<CWeakRef> inside, live;
    for (const QuestionHold& hold : OpenHolds()) {
        if (auto* box = hold.box.GetAs<CBaseWindow>(); box && box->IsChildOf(window))
            inside.emplace_back(box);
        if (Related(hold.owner.GetAs<CBaseWindow>(), window))
            live.insert(live.end(), hold.live.begin(), hold.live.end());
    }
    ProcessInputOf(inside);
    if (self) ProcessInputOf(live);
    if (!self) return true;

    // The rest of the window: its presses and wheel end here, and so do the
    // keys while it is the active window; nothing reaches its handlers.
    window->UpdateRect();
    if (g_pWindowMgr && window->HitTest(WindowMouseX(), WindowMouseY()))
        g_pWindowMgr->SetMouseOverWindow(true);
    CInputMgr* input = g_pInputMgr;
    if (!input) return true;
    const bool keys = window->IsActive();
    int32_t remaining = input->GetEventCount();
    CInputEvent* event = input->GetFirstEvent();
    while (event && remaining-- > 0) {
        const bool mouse = event->m_kind == INPUT_MOUSE;
        // Escape goes on to the game, which puts the top window away: for
        // a held window on top (brought over its question since), that
        // answers the question.
        const bool escape = event->m_kind == INPUT_KEY && event->m_code == plat::VK_ESCAPE;
        const bool kept = mouse ? window->HitTest(event->m_x, event->m_y) : keys && !escape;
        // A press kept here is still the held window's: the cursor's hold on
        // a window the pointer rested on before is over.
        if (kept && mouse && (event->m_code == MOUSE_LDOWN || event->m_code == MOUSE_RDOWN))
            window->HoldPressedWindow();
        event = kept ? input->RemoveEvent(event) : input->GetNextEvent(event);
    }
    return true;
}

void CloseOrphanedQuestions() {
    std::vector<CWeakRef> orphans;
    for (const QuestionHold& hold : Holds()) {
        auto* owner = hold.owner.GetAs<CBaseWindow>();
        if (IsOpen(hold.box) && (!owner || (hold.ownerShown && !owner->IsVisibleInTree())))
            orphans.push_back(hold.box);
    }
    for (const CWeakRef& ref : orphans)
        if (auto* box = ref.GetAs<CMessageBox>(); box && box->IsDrawOn()) box->Dismiss();
    OpenHolds();
}

bool RefuseIfAsking(CBaseWindow* window) {
    auto* box = dynamic_cast<CMessageBox*>(window);
    // A window a question holds stands behind its question, wherever the
    // two stand in the list.
    if (!IsAsking(box)) box = GetHoldingQuestion(window);
    if (!IsAsking(box)) return false;
    box->Refuse();
    return true;
}
