// Flow and wait commands: jumps, starting other events, waits, the frame
// break, the barrier, Escape skipping and two flags of the event manager.
#include <algorithm>
#include <cstdlib>

#include "platform/clock.h"
#include "script/event_commands.h"
#include "script/event_mgr.h"
#include "script/event_script.h"
#include "ui/window_mgr.h"
#include "world/chars/char.h"
#include "world/chars/char_mgr.h"

namespace {

// Finishes at once and holds the function for that frame.
class CHoldingCommand : public CEventCommand {
public:
    using CEventCommand::CEventCommand;
    // The script asks this to learn whether the command lets go of the function. Derived commands
    // do their work in Execute, and the false here keeps the function from going on in the same
    // frame.
    bool TryFinish() override { return false; }
};

// 0: goto function.
class CGotoCommand : public CHoldingCommand {
public:
    CGotoCommand() : CHoldingCommand(0) {}
    using CBaseObject::Execute;
    bool Execute(uint8_t) override {
        // The jump is only requested here. A name the file lacks shows up later: CEventMgr::Update
        // finds no function running and stops the event.
        const char* name = GetType10Text(0);
        if (!name[0])
            ReportEventError(4, {});
        else if (CEventScript* event = GetScript())
            event->RequestJump(name);
        return false;
    }
};

// 1: wait for the others.
class CBarrierCommand : public CEventCommand {
public:
    CBarrierCommand() : CEventCommand(1) {}
    using CBaseObject::Execute;
    // Without a skip the barrier stays busy, and only TryFinish can release it.
    bool Execute(uint8_t skip) override { return !skip; }
    bool TryFinish() override {
        // With no owner there is nothing to wait for. Otherwise the barrier passes itself to
        // OthersRunning and leaves the function only once that reports nobody else.
        if (!m_pOwner) return true;
        if (m_pOwner->OthersRunning(this)) return false;
        m_pOwner->Leave(this);
        return true;
    }
};

// 2: wait frames (the count is read when the file is loaded).
class CWaitCommand : public CEventCommand {
public:
    CWaitCommand() : CEventCommand(2) {}
    bool Load(const EventCommandData& data, CEventFunction* owner) override {
        // The parameter list is tested before the first text is read; a wait without a count fails
        // to load.
        if (!CEventCommand::Load(data, owner) || m_params.empty()) return false;
        // The clamp comes before the cast, because -1 would otherwise become 4294967295 frames.
        // Text without a number gives 0.
        m_frames = uint32_t(std::max(0L, std::atol(GetTextParam(0))));
        return true;
    }
    using CBaseObject::Execute;
    bool Execute(uint8_t skip) override {
        Start();
        // The clock has been started by now, so a skipped call still leaves a valid start time for
        // TryFinish.
        if (skip) return false;
        // The difference is unsigned, so it stays right when the millisecond clock wraps: a start
        // at 0xFFFFFFF0 and a reading of 0x10 give 32 ms.
        return plat::timeGetTime() - m_state < m_frames * EVENT_STEP_MS;
    }
    bool TryFinish() override {
        // Whichever of Execute and TryFinish runs first starts the clock. A count of 0 is over at
        // once, since 0 >= 0.
        Start();
        return plat::timeGetTime() - m_state >= m_frames * EVENT_STEP_MS;
    }

private:
    void Start() {
        // A state of 0 means not started, so a clock that reads 0 is stored as 1; otherwise the
        // next call would start the wait again.
        if (m_state == 0) m_state = std::max(1u, plat::timeGetTime());
    }
    uint32_t m_frames = 0;
};

// 3, 12, 31, 41: idle, never finishes.
class CIdleCommand : public CEventCommand {
public:
    explicit CIdleCommand(uint32_t kind) : CEventCommand(kind) {}
    using CBaseObject::Execute;
    // The skip flag is ignored, so Escape does not end it either.
    bool Execute(uint8_t) override { return true; }
};

// 5: start visual event; 6: start field script (keeps running).
class CStartEventCommand : public CHoldingCommand {
public:
    explicit CStartEventCommand(uint32_t kind) : CHoldingCommand(kind) {}
    using CBaseObject::Execute;
    bool Execute(uint8_t) override {
        const uint16_t number = GetType2Param(0);
        if (!g_pEventMgr) return false;
        if (m_kind == 5) {
            // The request is only stored, and CEventMgr::Update starts it later. The event is
            // therefore not torn down while its own command is still executing.
            g_pEventMgr->RequestVisualEvent(number, "StartEvent");
            return false;
        }
        // Execute goes on returning true and is called again, so the state makes sure the request
        // is stored once.
        if (m_state == 0) g_pEventMgr->RequestFieldScript(number, "StartEvent");
        m_state = 1;
        return true;
    }
};

// 7: branch by the lead character's type.
class CBranchCommand : public CHoldingCommand {
public:
    CBranchCommand() : CHoldingCommand(7) {}
    using CBaseObject::Execute;
    bool Execute(uint8_t) override {
        CEventScript* event = GetScript();
        CChar* lead = event ? event->LeadCharacter() : nullptr;
        if (!lead) return false;
        // The type index picks the text parameter: type 2 jumps to the function named by text 2.
        // An empty text is reported and no jump follows.
        const int32_t type = GetCharTypeIndex(lead->GetResourceId());
        const char* name = GetType10Text(uint32_t(type));
        if (!name[0])
            ReportEventError(4, {});
        else
            event->RequestJump(name);
        return false;
    }
};

// 19 and 20: skip on and off.
class CSkipCommand : public CEventScriptCommand {
public:
    explicit CSkipCommand(uint32_t kind) : CEventScriptCommand(kind) {}
    bool ActOn(CEventScript& event, uint8_t) override {
        // CEventMgr::HandleSkipKey reads this flag before it looks at the keys.
        event.SetSkipEnabled(m_kind == 19);
        return false;
    }
};

// 46: player control.
class CPlayerControlCommand : public CEventCommand {
public:
    CPlayerControlCommand() : CEventCommand(46) {}
    using CBaseObject::Execute;
    bool Execute(uint8_t) override {
        // The byte is inverted: 0 takes control from the player, any other value gives it back.
        if (g_pEventMgr) g_pEventMgr->SetControlLock(GetByteParam(0, 0) == 0);
        return false;
    }
};

// 51: character display.
class CCharDisplayCommand : public CEventCommand {
public:
    CCharDisplayCommand() : CEventCommand(51) {}
    using CBaseObject::Execute;
    bool Execute(uint8_t) override {
        // Inverted as well: 0 hides, any other value shows.
        if (g_pEventMgr) g_pEventMgr->SetHide(GetByteParam(0, 0) == 0);
        return false;
    }
};

}  // namespace

// Gives null for a number that is not a flow command, so the caller must test the result. Classes
// that serve several numbers get the number passed in, because they tell their cases apart by
// m_kind.
std::unique_ptr<CEventCommand> MakeFlowCommand(int kind) {
    switch (kind) {
        case 0:
            return std::make_unique<CGotoCommand>();
        case 1:
            return std::make_unique<CBarrierCommand>();
        case 2:
            return std::make_unique<CWaitCommand>();
        case 3:
        case 12:
        case 31:
        case 41:
            return std::make_unique<CIdleCommand>(uint32_t(kind));
        case 4:
            // The frame break needs no class of its own; holding the function for the frame is all
            // it does.
            return std::make_unique<CHoldingCommand>(4);
        case 5:
        case 6:
            return std::make_unique<CStartEventCommand>(uint32_t(kind));
        case 7:
            return std::make_unique<CBranchCommand>();
        case 19:
        case 20:
            return std::make_unique<CSkipCommand>(uint32_t(kind));
        case 46:
            return std::make_unique<CPlayerControlCommand>();
        case 51:
            return std::make_unique<CCharDisplayCommand>();
        default:
            return nullptr;
    }
}
