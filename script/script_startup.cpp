/*
 * Ties the script manager and the event manager to their start-up slots and gives other layers
 * stateless adapters for reaching them. InstallScriptGlobals only hands over the factory pairs.
 * When a create function runs, it makes its manager first and then publishes a static adapter; the
 * destroy function withdraws that adapter before deleting the manager. The adapters go through the
 * global manager pointers on each call, so they still give an answer while a manager is null.
 */
#include "script/script_startup.h"

#include <new>

#include "anim/ani_services.h"
#include "core/global_objects.h"
#include "script/event_mgr.h"
#include "script/event_panel_window.h"
#include "script/event_selection_window.h"
#include "script/event_talk_window.h"
#include "script/script_mgr.h"
#include "script/script_natives.h"
#include "script/script_runner.h"
#include "ui/ui_services.h"
#include "ui/window_mgr.h"
#include "world/chars/skill_action.h"

namespace {

// A skill action's script, or a character's own (its cast's): started with
// every native, owned by the action or the character and stopped with its
// objects when the owner stops it.
class SkillScripts : public ISkillScripts {
public:
    ISkillScriptRunner* StartScript(const char* name, CSkillAction* owner) override {
        CScriptRunner* runner = StartWithNatives(name);
        if (runner) runner->SetOwner(owner);
        return runner;
    }
    ISkillScriptRunner* StartCharScript(const char* name, CChar* owner) override {
        CScriptRunner* runner = StartWithNatives(name);
        if (runner) runner->SetOwnerChar(owner);
        return runner;
    }
    bool IsEnded(ISkillScriptRunner* runner) override {
        // Without a manager a script counts as ended, so a caller that waits for the end does not
        // wait forever.
        return !g_pScriptMgr || g_pScriptMgr->IsEnded(runner);
    }
    void StopScript(ISkillScriptRunner* runner) override {
        // The interface pointer is looked up in the manager rather than cast, and a lookup that
        // gives null stops nothing.
        if (CScriptRunner* own = g_pScriptMgr ? g_pScriptMgr->FindRunner(runner) : nullptr)
            g_pScriptMgr->StopScript(own, true);
    }

private:
    static CScriptRunner* StartWithNatives(const char* name) {
        CScriptRunner* runner = g_pScriptMgr ? g_pScriptMgr->StartScript(name) : nullptr;
        // The natives go to the script the runner holds, once the manager has returned the runner
        // and before the caller sets its owner.
        if (runner) RegisterScriptNatives(runner->GetScript());
        return runner;
    }
};
SkillScripts g_skillScripts;

bool CreateScriptMgr() {
    if (!g_pScriptMgr) g_pScriptMgr = new (std::nothrow) CScriptMgr;
    if (!g_pScriptMgr) return true;  // start-up goes on without scripts
    g_pScriptMgr->Create();
    g_pScriptMgr->Init();
    SetSkillScripts(&g_skillScripts);
    return true;
}

void DestroyScriptMgr() {
    // The seam is cleared only if it still points at this adapter, so one installed by someone
    // else stays in place.
    if (GetSkillScripts() == &g_skillScripts) SetSkillScripts(nullptr);
    delete g_pScriptMgr;
    g_pScriptMgr = nullptr;
}

// The event manager's answers to the animation and window layers.
class EventState : public IAniEvents, public IUiEventState {
public:
    bool IsVisualEventRunning() override { return g_pEventMgr && g_pEventMgr->IsVisualEventRunning(); }
    bool IsFieldScriptRunning() override { return g_pEventMgr && g_pEventMgr->IsFieldScriptRunning(); }
    bool IsInputLocked() override { return g_pEventMgr && g_pEventMgr->IsControlLocked(); }
    bool IsPlayerHideSet() override { return g_pEventMgr && g_pEventMgr->IsHideSet(); }
    bool IsEventRunning() override { return g_pEventMgr && g_pEventMgr->IsEventActive(); }
    // Two interfaces ask for the same hide flag under different names, so both get one answer.
    bool IsHideFlagSet() override { return IsPlayerHideSet(); }
    void SetControlLock(bool locked) override {
        if (g_pEventMgr) g_pEventMgr->SetControlLock(locked);
    }
};
EventState g_eventState;

bool CreateEventMgr() {
    if (!g_pEventMgr) g_pEventMgr = new (std::nothrow) CEventMgr;
    // Unlike the script manager, a missing event manager is reported as a failure.
    if (!g_pEventMgr) return false;
    g_pEventMgr->Create();
    SetAniEvents(&g_eventState);
    SetUiEventState(&g_eventState);
    return true;
}

void DestroyEventMgr() {
    if (GetAniEvents() == &g_eventState) SetAniEvents(nullptr);
    if (GetUiEventState() == &g_eventState) SetUiEventState(nullptr);
    delete g_pEventMgr;
    g_pEventMgr = nullptr;
}

// Each instantiation is a plain function that can be registered as the factory of one window
// class.
template <class W>
CBaseWindow* Make() {
    return new W;
}

}  // namespace

void InstallScriptGlobals() {
    SetGlobalFactory(GlobalSlot::ScriptMgr, CreateScriptMgr, DestroyScriptMgr);
    SetGlobalFactory(GlobalSlot::EventMgr, CreateEventMgr, DestroyEventMgr);
}

void InstallScriptWindowClasses() {
    RegisterWindowClass(EVENT_TALK_WINDOW_NAME, Make<CEventTalkWindow>);
    RegisterWindowClass(EVENT_SELECTION_WINDOW_NAME, Make<CEventSelectionWindow>);
    RegisterWindowClass(EVENT_PANEL_WINDOW_NAME, Make<CEventPanelWindow>);
}
