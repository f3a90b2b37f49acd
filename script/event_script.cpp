/*
 * Runs a scripted event: it turns loaded event data into functions made of commands, then advances
 * the running function, the stage objects, the sounds, the screen bars and the open question frame
 * by frame. CEventScript::Update is the hub: it sets the stage up first, moves the objects, takes
 * a waiting jump, and then either handles the open question or lets the running CEventFunction
 * walk its commands. An answer leaves as a choice record, goes through the event manager, and is
 * read back from its record list before it counts. The outcome may request a jump, which the next
 * Update carries out. A stage and speech set before loading are lost, since loading releases what
 * the event holds.
 */
#include "script/event_script.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include "anim/ani_object.h"
#include "anim/darkness_overlay.h"
#include "core/byte_source.h"
#include "core/error_box.h"
#include "data/char_resource_mgr.h"
#include "data/data_file_read.h"
#include "net/handlers/char_records.h"
#include "net/handlers/item_records.h"
#include "platform/clock.h"
#include "script/event_file.h"
#include "script/event_mgr.h"
#include "script/event_selection_window.h"
#include "script/event_services.h"
#include "script/event_talk_window.h"
#include "ui/window_mgr.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_events.h"
#include "world/chars/char_mgr.h"
#include "world/map/map.h"
#include "world/map/speech_data.h"
#include "world/map/stage_data.h"

namespace {

// Copies at most field - 1 bytes and writes no terminator of its own, so the buffer has to be
// zeroed beforehand. A longer text is cut, which leaves the last byte of the field at 0.
void PutScriptText(uint8_t* out, const std::string& text, size_t field) {
    std::memcpy(out, text.data(), std::min(text.size(), field - 1));
}

// Reads up to the first zero byte or field - 1 bytes, whichever comes first, so a field without a
// terminator does not run on into the next one.
std::string GetText(const uint8_t* in, size_t field) {
    return std::string(reinterpret_cast<const char*>(in),
                       strnlen(reinterpret_cast<const char*>(in), field - 1));
}

}  // namespace

// ---- Choice record ----

std::array<uint8_t, EVENT_CHOICE_SIZE> EventChoiceRecord::Pack() const {
    // Zeroing the record first supplies the text terminators and the bytes that no store reaches,
    // such as 174 and 175 between the 16-bit type at 172 and the character id at 176. The same
    // choice thus packs to the same bytes.
    std::array<uint8_t, EVENT_CHOICE_SIZE> out{};
    out[0] = deciding;
    PutScriptText(&out[1], file, EVENT_FILE_NAME_SIZE);
    PutScriptText(&out[101], function, EVENT_FUNCTION_FIELD);
    StoreU32Le(&out[168], selection);
    StoreU16Le(&out[172], typeIndex);
    StoreU32Le(&out[176], charId);
    StoreU32Le(&out[180], position);
    StoreU32Le(&out[184], value);
    return out;
}

// Reads the layout Pack writes, so an offset changed in one has to change in the other. Null bytes
// or any length but the exact record size are refused before out is touched.
bool EventChoiceRecord::Unpack(const uint8_t* bytes, size_t length, EventChoiceRecord& out) {
    if (!bytes || length != EVENT_CHOICE_SIZE) return false;
    out.deciding = bytes[0];
    out.file = GetText(&bytes[1], EVENT_FILE_NAME_SIZE);
    out.function = GetText(&bytes[101], EVENT_FUNCTION_FIELD);
    out.selection = LoadU32Le(&bytes[168]);
    out.typeIndex = LoadU16Le(&bytes[172]);
    out.charId = LoadU32Le(&bytes[176]);
    out.position = LoadU32Le(&bytes[180]);
    out.value = LoadU32Le(&bytes[184]);
    return true;
}

// ---- Function ----

CEventFunction::CEventFunction(CEventScript* owner, std::string name)
    : m_name(std::move(name)), m_pOwner(owner) {}

CEventFunction::~CEventFunction() = default;

// Makes the function ready to run from its first command. The commands' own state is not reset
// here: Update does that for each one as it starts it.
void CEventFunction::Start() {
    // The flags are dropped while the list still names the commands; a flag left set would make a
    // later Unlist count down for a command that is no longer counted.
    for (CEventCommand* command : m_active) command->m_running = false;
    m_active.clear();
    m_runningCount = 0;
    m_next = 0;
}

void CEventFunction::Stop() {
    // The commands still running are cut short (a jump, the event stopped
    // or replaced): what they hold goes with them, as when they start again
    // (a shake's view offset, a line's made speaker, a movie's screen).
    const std::vector<CEventCommand*> cut = std::move(m_active);
    // A moved-from vector has no promised content, so it is emptied explicitly. The list, the
    // count and the position are all settled before any ResetState runs, so a command that calls
    // back finds the function already stopped.
    m_active.clear();
    m_runningCount = 0;
    // The value -1 marks a stopped function. Update tests it before and after its walk, which is
    // what lets a command stop its own function while it executes.
    m_next = -1;
    for (CEventCommand* command : cut)
        if (command->m_running) {
            command->m_running = false;
            command->ResetState();
        }
}

// Leaves the asking command out of the count when it is running itself. With two commands running,
// one of them asking gets true (2 > 1); with itself alone it gets false (1 > 1). A null command
// asks whether anything runs at all.
bool CEventFunction::OthersRunning(const CEventCommand* command) const {
    return m_runningCount > (command && command->m_running ? 1u : 0u);
}

// Ends a command by flag and count but leaves its pointer in m_active, so walks over that list are
// not disturbed; Update sweeps the pointer out at the end of the frame. A repeated call does
// nothing, which keeps the count from falling twice.
void CEventFunction::Unlist(CEventCommand* command) {
    if (!command->m_running) return;
    command->m_running = false;
    --m_runningCount;
}

// The owner test keeps a command of another function from lowering this function's count.
void CEventFunction::Leave(CEventCommand* command) {
    if (command && command->GetOwner() == this) Unlist(command);
}

// Marks the target with the step of the walk at which the stop was made. The mark is weighed
// against each command's own step in MotionStopped, so a motion that takes hold of the character
// later in the same walk survives.
void CEventFunction::StopMotionsOn(const CChar* target) {
    if (target) m_motionsStopped[target] = m_walkStep;
}

// A command is stopped if it had its target before the stop: either from an earlier frame (no
// entry in m_motionsFound) or from a lower step of this walk. For a stop at step 3, a target found
// at step 1 ends the command, while one found at step 3 or 4 lets it go on. A null target matches
// no mark, since StopMotionsOn stores none.
bool CEventFunction::MotionStopped(const CEventCommand* command) const {
    if (m_motionsStopped.empty()) return false;
    const auto stop = m_motionsStopped.find(command->MotionTarget());
    if (stop == m_motionsStopped.end()) return false;
    const auto found = m_motionsFound.find(command);
    return found == m_motionsFound.end() || found->second < stop->second;
}

// One frame: each running command runs once, in the order they started,
// then the commands that follow start until one holds the function. Each
// command is looked at a fixed number of times, however many run.
bool CEventFunction::Update() {
    if (m_next == -1) return false;
    const uint8_t skip = m_pOwner && m_pOwner->IsSkipRequested() ? 1 : 0;
    bool blocked = false;
    size_t steps = 0;
    // A command may take others (or itself) off the list while it runs; the
    // walk goes over what was listed at its start, passing those that left.
    std::vector<CEventCommand*> walk = std::move(m_walk);
    // The walk list is a member that is moved out and back again, so its memory is reused from
    // frame to frame instead of being allocated for each one.
    walk.assign(m_active.begin(), m_active.end());
    for (CEventCommand* command : walk) {
        m_walkStep = ++steps;
        // A command whose motion an earlier one stopped in this walk is passed without executing.
        // Its flag stays set until the sweep after the loop.
        if (!command->m_running || MotionStopped(command)) continue;
        // The target is read before and after Execute: null before and set after means the command
        // found its character in this very step, and that step is noted for the comparison in
        // MotionStopped.
        const CChar* target = command->MotionTarget();
        if (!command->Execute(skip)) Unlist(command);
        if (!target && command->MotionTarget()) m_motionsFound[command] = steps;
        // TryFinish is asked even when Execute has just ended the command. One refusal is enough
        // to keep the following commands from starting, but the rest of the walk still runs.
        if (!command->TryFinish()) blocked = true;
    }
    walk.clear();
    m_walk = std::move(walk);
    // Catches the commands the walk had already passed when the stop was made. If step 4 stops a
    // character that the command of step 2 is moving, that command has executed once more this
    // frame and ends here.
    if (!m_motionsStopped.empty())
        for (CEventCommand* command : m_active)
            if (command->m_running && MotionStopped(command)) Unlist(command);
    // The marks are measured in steps of one walk and mean nothing in the next, where the
    // numbering begins again.
    m_motionsStopped.clear();
    m_motionsFound.clear();
    m_walkStep = 0;
    if (m_next == -1) return false;  // a command stopped the function
    if (!blocked) {
        // Starts commands in order until one refuses to finish. If A and B let the function go on
        // and C holds it, all three start in this frame and D waits. A started command is not
        // executed until the next frame. The test for m_next >= 0 also ends the loop if a command
        // stops the function while starting.
        while (m_next >= 0 && size_t(m_next) < m_commands.size()) {
            CEventCommand* command = m_commands[size_t(m_next)].get();
            ++m_next;
            ++steps;
            // The state is reset before the command is flagged and listed, so a command met a
            // second time, after a jump or a restart, begins afresh.
            command->ResetState();
            command->m_running = true;
            ++m_runningCount;
            m_active.push_back(command);
            if (!command->TryFinish()) break;
        }
    }
    // Adds the entries about to be swept to those walked and started: with 3 listed and 2 started
    // it gives 3 + 2 + 5 = 10. The sweep comes after the starts, so a command that left while
    // starting goes too.
    steps += m_active.size();
    std::erase_if(m_active, [](const CEventCommand* command) { return !command->m_running; });
    m_frameSteps = steps;
    // The function is over when nothing runs and no command is left to start. Long commands may
    // still be running after the last one has started, so the position alone does not tell. A
    // function without commands ends on its first Update.
    return !(m_runningCount == 0 && size_t(m_next) >= m_commands.size());
}

bool CEventFunction::Draw() {
    for (CEventCommand* command : m_active)
        if (command->m_running) command->Draw();
    return true;
}

// ---- Event ----

CEventScript::CEventScript() = default;

CEventScript::~CEventScript() {
    CEventScript::Release();
}

// Drops the functions, objects, stage and speech but leaves the set-up flags alone; undoing the
// stage itself is Teardown's task. Pointers from Running are dead afterwards, hence the index
// going back to -1.
bool CEventScript::Release() {
    ClearObjects();
    m_functions.clear();
    m_running = -1;
    m_pStage.reset();
    m_pSpeech.reset();
    return true;
}

// The id indexes are told of the change because the entries they refer to are gone. Sound handles
// have to be handed back one by one, since an EventSound holds a plain number that frees nothing
// when the list is cleared; 0 means no handle.
void CEventScript::ClearObjects() {
    m_created.clear();
    m_objects.clear();
    m_createdById.Changed();
    m_objectsById.Changed();
    IEventSounds* sounds = GetEventSounds();
    for (const EventSound& s : m_sounds)
        if (sounds && s.handle) sounds->ReleaseSound(s.handle);
    m_sounds.clear();
}

// A file that is absent, unreadable or malformed leaves the present event as it was, since the
// release happens in LoadData, after parsing has succeeded. Of the parse errors, rows 14 and 15
// are shown to the player; the others come back as a plain false.
bool CEventScript::LoadFile(uint8_t kind, const char* name, const std::string& path) {
    std::vector<uint8_t> bytes;
    if (ReadDataFileIfPresent(path, bytes, EVENT_MAX_FILE_BYTES) != DataFileRead::Read) return false;
    CMemorySource source(bytes, path);
    EventFileData data;
    EventFileError error;
    if (!ReadEventFile(source, kind == EVENT_VISUAL, data, &error)) {
        if (error.row == 14 || error.row == 15)
            ReportEventError(error.row, {error.code, int(error.index), error.function, name});
        return false;
    }
    m_path = path;
    return LoadData(kind, name, data);
}

// Replaces the whole event. A command that cannot be made or loaded releases everything built so
// far, so no half-loaded event remains, though the kind, file name and flag keep their new values.
// The name must not point into m_fileName, which is cleared before it is copied.
bool CEventScript::LoadData(uint8_t kind, const char* name, const EventFileData& data) {
    Release();
    m_kind = kind;
    std::memset(m_fileName, 0, sizeof m_fileName);
    std::strncpy(m_fileName, name ? name : "", sizeof m_fileName - 1);
    m_flag = data.flag;
    const bool visual = kind == EVENT_VISUAL;
    bool unknownReported = false;
    for (const EventFunctionData& f : data.functions) {
        auto function = std::make_unique<CEventFunction>(this, f.name);
        for (size_t i = 0; i < f.commands.size(); ++i) {
            const EventCommandData& c = f.commands[i];
            // The same code can stand for different commands in visual and field events, so the
            // lookup needs the kind of event; a negative result means the code is unknown.
            const int commandKind = EventCommandKind(c.code, visual);
            std::unique_ptr<CEventCommand> command =
                commandKind < 0 ? nullptr : MakeEventCommand(commandKind, !visual && c.code == 919);
            if (!command) {
                ReportEventError(14, {unsigned(c.code), int(i), f.name, m_fileName});
                Release();
                return false;
            }
            // The command receives the address of its function while that is still being filled.
            // Moving the unique_ptr into m_functions later does not move the function itself, so
            // the address stays good.
            if (!command->Load(c, function.get())) {
                ReportEventError(15, {unsigned(c.code), int(i), f.name, m_fileName});
                Release();
                return false;
            }
            // Each report is a box the player has to close: a file full of
            // unknown types says so once.
            for (const EventParam& p : c.params)
                if (p.type >= EVENT_PARAM_TYPES && !unknownReported) {
                    // An unknown parameter type is reported but does not fail the load, unlike an
                    // unknown command code.
                    unknownReported = true;
                    ReportEventError(0, {int(p.type)});
                }
            command->SetIndex(int32_t(i));
            function->Commands().push_back(std::move(command));
        }
        m_functions.push_back(std::move(function));
    }
    return true;
}

// Takes over the stage and keeps its number too, because SetUpStage loads a second copy by that
// number for the map.
void CEventScript::SetStage(std::unique_ptr<CStageData> stage, int32_t number) {
    m_pStage = std::move(stage);
    m_stageNumber = number;
}

void CEventScript::SetSpeech(std::unique_ptr<CSpeechData> speech) {
    m_pSpeech = std::move(speech);
}

// Null when no function has been started or the last one was stopped. A function that has run to
// its end still counts as the running one until it is stopped or replaced.
CEventFunction* CEventScript::Running() const {
    return m_running >= 0 && size_t(m_running) < m_functions.size() ? m_functions[size_t(m_running)].get()
                                                                    : nullptr;
}

// Looks the name up before stopping anything, so an unknown name is reported and the present
// function goes on. When two functions share a name the first one wins. Naming the running
// function restarts it from its first command.
bool CEventScript::StartFunction(const std::string& name) {
    int32_t found = -1;
    for (size_t i = 0; i < m_functions.size(); ++i)
        if (m_functions[i]->GetName() == name) {
            found = int32_t(i);
            break;
        }
    if (found < 0) {
        ReportEventError(16, {m_fileName, name});
        return false;
    }
    StopFunction();
    m_running = found;
    m_functions[size_t(found)]->Start();
    return true;
}

void CEventScript::StopFunction() {
    if (CEventFunction* f = Running()) f->Stop();
    m_running = -1;
}

// Resets the commands of all functions, not just the running one, and drops an open question, a
// skip and a waiting jump. The running function keeps its place in its list, so a real restart
// also needs StartFunction.
void CEventScript::ResetForRestart() {
    for (const auto& f : m_functions)
        for (const auto& c : f->Commands()) c->ResetState();
    // The window is closed only if a question is waiting, so the flag has to be read before it is
    // cleared.
    if (m_selection.waiting)
        if (CEventSelectionWindow* window = SelectionWindow()) window->CloseSelection();
    m_selection.waiting = false;
    m_skipEnabled = m_skipRequested = false;
    m_jumpPending = false;
    m_jumpName.clear();
}

// Notes the jump without carrying it out: replacing the function at once would pull its command
// list away from under a walk in progress. Update takes it in its next call, and of several
// requests the last one counts.
void CEventScript::RequestJump(const char* name) {
    m_jumpPending = true;
    m_jumpName = name ? name : "";
}

// A visual event takes the player out of the character manager, so its lead has to come from the
// event manager. Either way the result can be null.
CChar* CEventScript::LeadCharacter() const {
    if (IsVisual()) return g_pEventMgr ? g_pEventMgr->GetLeadChar() : nullptr;
    return g_pCharMgr ? g_pCharMgr->GetPlayer() : nullptr;
}

bool CEventScript::Update() {
    // Set-up that cannot finish yet is tried again in the next frame, and the event counts as
    // still going meanwhile.
    if (!m_setUpDone && !SetUpStage()) return true;
    UpdateObjects();
    if (m_jumpPending) {
        // The name is copied and the request cleared before the new function starts, so the same
        // jump is not taken twice. The old function is stopped first here, so a jump to an unknown
        // name leaves none running, unlike a direct call of StartFunction.
        const std::string name = m_jumpName;
        m_jumpPending = false;
        m_jumpName.clear();
        StopFunction();
        if (!StartFunction(name)) return true;
    }
    // While a question waits, neither the function nor the bars advance. Bar height is worked out
    // from the clock, so the bars catch up once the question is settled.
    if (m_selection.waiting) {
        HandleSelection();
        return true;
    }
    if (m_barsRunning) UpdateBars();
    CEventFunction* f = Running();
    // False once the function has ended (nothing runs, nothing is left to
    // start and no jump waits).
    return !f || f->Update() || m_jumpPending;
}

bool CEventScript::Draw() {
    if (CEventFunction* f = Running()) f->Draw();
    return true;
}

// ---- Stage, objects, bars ----

namespace {

// A stage character who is not the lead (group 1, record r): made as a
// player character of the record's resource, named by its definition.
CChar* MakeStageCharacter(CStageData& stage, int32_t r, uint8_t direction, int32_t x, int32_t y) {
    CCharCreateFields fields;
    // The record number serves as the character's id, which keeps the stage characters of one
    // stage apart.
    fields.m_charId = uint32_t(r);
    fields.m_resourceId = stage.GetDword(1, 1, r);
    const char* name =
        g_pCharResourceMgr ? g_pCharResourceMgr->GetName(fields.m_resourceId, CHAR_KIND_PLAYER) : nullptr;
    if (name) {
        std::snprintf(fields.m_name, sizeof fields.m_name, "%s", name);
        std::snprintf(fields.m_secondName, sizeof fields.m_secondName, "%s", name);
    }
    // Negative cells are raised to 0 because the cast would turn -1 into 4294967295.
    fields.m_tileX = uint32_t(std::max(0, x));
    fields.m_tileY = uint32_t(std::max(0, y));
    fields.m_direction = direction;
    // Entry 9 tells whether entry 10 holds a value; without it the character is created with
    // NO_VALUE.
    fields.m_creationParam = stage.GetByte(1, 9, r) != 0 ? int32_t(stage.GetWord(1, 10, r)) : NO_VALUE;
    CCharCreateMsg msg;
    msg.Set(fields);
    return g_pCharMgr ? g_pCharMgr->AddOrUpdateChar(msg) : nullptr;
}

// The character stands in the stage's motion (its rest motion, motion
// state 106), facing the stage's way.
void PlaceOnStage(CChar& character, uint16_t motion, uint8_t direction) {
    if (CCharData* data = character.GetData()) data->m_restMotion = motion;
    HoldRestMotion(character);
    if (CAniObject* sprite = character.GetAniObject()) {
        sprite->SetMotion(uint8_t(motion));
        sprite->SetDirection(direction);
    }
}

// The stage's equipment mode: 0 takes every worn item off, 1 does so and
// puts on the items of entries 6-8 (0: none), any other leaves it.
void DressStageCharacter(CChar& character, CStageData& stage, int32_t r, uint8_t mode) {
    CCharController* controller = character.GetController();
    if (!controller || mode > 1) return;
    // Positions count from 1, so the loop includes EQUIPMENT_SLOTS itself. Mode 0 ends after this,
    // and mode 1 goes on with a bare character, so that nothing worn before mixes with the stage's
    // items.
    for (int position = 1; position <= EQUIPMENT_SLOTS; ++position) controller->TakeOff(position);
    if (mode != 1) return;
    for (int32_t j = 0; j < 3; ++j) {
        const uint32_t itemId = stage.GetDword(1, 6 + j, r);
        if (itemId == 0) continue;
        auto item = std::make_unique<CCharItemMsg>();
        // The second number is unique across the stage: record 2 gives its three items 6, 7 and 8,
        // and record 3 continues with 9.
        item->Set(itemId, uint32_t(3 * r + j), 0, "");
        PostMessageTo(0, &character, 0, CHAR_EVENT_ITEM, std::move(item), nullptr);
    }
    // The items were just posted as messages; working through them now dresses the character
    // during set-up instead of at some later update.
    controller->ProcessMessages();
}

}  // namespace

// A field event just notes who the player is and succeeds even without one. A visual event loads
// its map and then fills the stage, each step with a flag of its own, so a retry after false does
// not load the map again.
bool CEventScript::SetUpStage() {
    if (!IsVisual()) {
        if (CChar* player = g_pCharMgr ? g_pCharMgr->GetPlayer() : nullptr) {
            m_playerId = player->GetCharId();
            m_playerType = uint16_t(GetCharTypeIndex(player->GetResourceId()));
        }
        m_setUpDone = true;
        return true;
    }
    // A visual event plays on its own stage, with the player as its lead.
    if (!m_stageMapLoaded) {
        if (g_pMap && m_pStage) {
            // The map keeps a copy of its own.
            auto copy = std::make_unique<CStageData>();
            copy->Create();
            // If the stage file cannot be loaded the map keeps what it had, and set-up still goes
            // on.
            if (LoadStageFile(*copy, m_stageNumber, true)) g_pMap->LoadMapFiles(std::move(copy));
        }
        FocusStage();
        m_stageMapLoaded = true;
    }
    if (!m_stageCharsPlaced) {
        // The lead is taken before the manager is emptied: a player taken over here is already
        // detached by then, so removing the field's characters does not reach him. Returning false
        // at this point is repeatable, as nothing has been placed yet.
        CChar* lead = TakeLeadCharacter();
        if (!lead || !g_pCharMgr) return false;
        FocusStage();
        g_pCharMgr->RemoveAllChars(false);
        g_pCharMgr->SetPlayerChar(nullptr);
        if (!g_pCharMgr->AddCharObject(lead)) g_pCharMgr->DetachChild(lead);
        bool leadPlaced = false;
        CStageData* stage = m_pStage.get();
        const uint8_t equipmentMode = stage ? stage->GetByte(0, 10, 0) : 0;
        const int32_t chars = stage ? stage->GetRecordCount(1) : 0;
        for (int32_t r = 0; r < chars; ++r) {
            uint16_t ani = 0, motion = 0;
            uint8_t direction = 0;
            stage->GetAniRef(&ani, &motion, &direction, 1, 2, r);
            // A motion of 10000 marks a record that puts no character on the stage; the NPC loop
            // below follows the same rule.
            if (motion == 10000) continue;
            int32_t x = 0, y = 0;
            stage->GetPoint(1, 5, r, &x, &y);
            CChar* character = nullptr;
            // A record with entry 4 set moves the existing lead instead of making a character. He
            // is placed in map pixels, 24 by 12 to a cell, so cell (10, 20) becomes (240, 240). If
            // several records are marked, the last one decides where he stands.
            if (stage->GetByte(1, 4, r) != 0) {
                character = lead;
                lead->SetPosition(x * 24, y * 12, 0);
                leadPlaced = true;
            } else {
                character = MakeStageCharacter(*stage, r, direction, x, y);
            }
            if (!character) continue;
            PlaceOnStage(*character, motion, direction);
            DressStageCharacter(*character, *stage, r, equipmentMode);
        }
        // With no record for him the lead does not appear on the stage. He is just detached, as
        // the event manager still refers to him.
        if (!leadPlaced) g_pCharMgr->DetachChild(lead);
        const int32_t npcs = stage ? stage->GetRecordCount(2) : 0;
        for (int32_t r = 0; r < npcs; ++r) {
            uint16_t ani = 0, motion = 0;
            uint8_t direction = 0;
            stage->GetAniRef(&ani, &motion, &direction, 2, 2, r);
            if (motion == 10000) continue;
            CObjectAppearMsg msg;
            CObjectAppearFields fields;
            fields.m_charId = stage->GetWord(2, 0, r);
            fields.m_resourceId = stage->GetDword(2, 1, r);
            fields.m_direction = direction;
            int32_t x = 0, y = 0;
            stage->GetPoint(2, 5, r, &x, &y);
            fields.m_tileX = uint32_t(std::max(0, x));
            fields.m_tileY = uint32_t(std::max(0, y));
            msg.Set(fields);
            CChar* npc = g_pCharMgr->AddOrUpdateNpc(msg);
            if (!npc) continue;
            PlaceOnStage(*npc, motion, direction);
            if (CAniObject* sprite = npc->GetAniObject()) {
                sprite->Play(stage->GetByte(2, 4, r) != 0);
                // A light is added only if the NPC has none yet, so an NPC that was updated rather
                // than created does not gain a second one.
                if (g_pDarknessOverlay && npc->m_lightId == NO_LIGHT)
                    npc->m_lightId = g_pDarknessOverlay->AddLight(sprite->m_screenX, sprite->m_screenY, 6, 0);
            }
        }
        const int32_t objects = stage ? stage->GetRecordCount(3) : 0;
        for (int32_t r = 0; r < objects; ++r) {
            uint16_t ani = 0, motion = 0;
            uint8_t direction = 0;
            stage->GetAniRef(&ani, &motion, &direction, 3, 1, r);
            int32_t x = 0, y = 0;
            stage->GetPoint(3, 3, r, &x, &y);
            AddEventObject(stage->GetWord(3, 0, r), ani, uint8_t(motion), direction, x, y);
        }
        const int32_t sounds = stage ? stage->GetRecordCount(4) : 0;
        for (int32_t r = 0; r < sounds; ++r) {
            EventSound fields;
            fields.number = stage->GetWord(4, 0, r);
            fields.positioned = stage->GetByte(4, 3, r);
            stage->GetPoint(4, 4, r, &fields.cellX, &fields.cellY);
            fields.level = stage->GetByte(4, 6, r);
            // The stage's byte is turned round: 0 there gives a repeat count of 1, one play, and
            // anything else gives 0, which UpdateSounds takes as playing on without end.
            fields.repeat = stage->GetByte(4, 7, r) == 0 ? 1 : 0;
            fields.pauseRange = stage->GetByte(4, 8, r);
            AddEventSound(fields, stage->GetWord(4, 1, r));
        }
        m_stageCharsPlaced = true;
    }
    m_setUpDone = true;
    return true;
}

// Does nothing without a stage or map data. The stage's point is scaled by 96 and 48, so (10, 20)
// focuses on (960, 960).
void CEventScript::FocusStage() {
    if (!m_pStage || !g_pMap || !g_pMap->GetMapData()) return;
    int32_t x = 0, y = 0;
    m_pStage->GetPoint(0, 4, 0, &x, &y);
    const float fx = float(x * 96), fy = float(y * 48);
    CMapData* data = g_pMap->GetMapData();
    data->SetFocus(fx, fy);
    // The view jumps to the stage: one step of the view with its gliding
    // switched off, which the player's option then governs again.
    const uint8_t follow = g_cameraFollow;
    g_cameraFollow = 0;
    data->Update();
    g_cameraFollow = follow;
    g_pMap->PlaceCamera(fx, fy);
}

// Gives the character that plays the lead, turning the player into it the first time. From then on
// he carries EVENT_LEAD_ID and no longer counts as the player, and the event manager keeps him for
// later visual events.
CChar* CEventScript::TakeLeadCharacter() {
    if (!g_pEventMgr) return nullptr;
    if (CChar* lead = g_pEventMgr->GetLeadChar()) {
        // The lead an earlier visual event took over: the player he was.
        m_playerId = g_pEventMgr->GetLeadPlayerId();
        m_playerType = uint16_t(GetCharTypeIndex(lead->GetResourceId()));
        return lead;
    }
    CChar* player = g_pCharMgr ? g_pCharMgr->GetPlayer() : nullptr;
    if (!player) return nullptr;
    // The id has to be read before SetCharId overwrites it: answers are still sent under the
    // player's real id, and the event manager is given it for the next visual event.
    m_playerId = player->GetCharId();
    m_playerType = uint16_t(GetCharTypeIndex(player->GetResourceId()));
    // The manager gives up its player before the character is detached, so it does not go on
    // treating a character outside its list as the player.
    g_pCharMgr->SetPlayerChar(nullptr);
    g_pCharMgr->DetachChild(player);
    player->DestroyHudWindows();
    player->SetCharId(EVENT_LEAD_ID);
    player->m_localPlayer = 0;
    player->m_isPlayer = 0;
    g_pEventMgr->SetLeadChar(player, m_playerId);
    return player;
}

// Refuses an id already in use and an animation that cannot be set; in both cases nothing is
// added. The position is given in cells and stored in map pixels.
bool CEventScript::AddEventObject(uint32_t id, uint16_t animation, uint8_t motion, uint8_t direction,
                                  int32_t x, int32_t y) {
    if (FindEventObject(id)) return false;
    auto object = std::make_unique<CAniObject>();
    if (!object->SetAnimation(animation)) return false;
    object->SetMotion(motion);
    object->SetDirection(direction);
    object->SetUnderlay(true);
    object->Play(true);
    object->SetMapPosition(x * 24, y * 12, 0);
    EventObject entry;
    entry.id = id;
    entry.object = std::move(object);
    m_objects.push_back(std::move(entry));
    m_objectsById.Appended(m_objects);
    return true;
}

// Takes over the entry without checking for an equal id. The vector may move its storage as it
// grows, so pointers from FindCreated do not outlive this call.
void CEventScript::AddCreated(EventCreatedObject entry) {
    m_created.push_back(std::move(entry));
    m_createdById.Appended(m_created);
}

// The entry must point into the list as it stands now; null and pointers outside it are ignored.
// Erasing shifts the later entries down, which is why the index is told of a general change and
// not of an addition. The pointer must not be used afterwards.
void CEventScript::RemoveCreated(const EventCreatedObject* entry) {
    if (!entry || entry < m_created.data() || entry >= m_created.data() + m_created.size()) return;
    m_created.erase(m_created.begin() + (entry - m_created.data()));
    m_createdById.Changed();
}

// Follows the same rule as RemoveCreated: the pointer has to be a fresh one from FindEventObject.
void CEventScript::RemoveEventObject(const EventObject* entry) {
    if (!entry || entry < m_objects.data() || entry >= m_objects.data() + m_objects.size()) return;
    m_objects.erase(m_objects.begin() + (entry - m_objects.data()));
    m_objectsById.Changed();
}

namespace {

// The field script lets go of the player: a character the event left
// standing in its hold takes its own rest motion again, so that it may act,
// and it runs or walks as the map has players do.
void GiveBackPlayer(CChar& player) {
    CCharData* data = player.GetData();
    if (!data) return;
    // A player who has already left the event's hold keeps the motion he is in.
    if (data->m_motion == EVENT_REST_STATE) data->SetMotion(data->m_restMotion);
    if (CCharAction* action = player.GetAction()) action->SetRunning(!g_pMap || g_pMap->PlayersRun());
}

}  // namespace

// Undoes SetUpStage, and a second call does nothing because m_setUpDone is cleared at the end. A
// field event keeps its created objects and sounds until Release, while a visual event clears them
// here along with its map and characters.
void CEventScript::Teardown() {
    if (!m_setUpDone) return;
    if (g_pWindowMgr)
        if (auto* talk =
                dynamic_cast<CEventTalkWindow*>(g_pWindowMgr->FindWindowByName(EVENT_TALK_WINDOW_NAME)))
            talk->Close();
    // A question still open goes with its event: no one would read its answer.
    if (m_selection.waiting)
        if (CEventSelectionWindow* window = SelectionWindow()) window->CloseSelection();
    m_selection.waiting = false;
    // The event's full-screen effects and fades go with it: a field it
    // faded out, or was fading when it went, shows again, and a ripple or
    // shards it started end with it.
    if (IEventEffects* effects = GetEventEffects()) {
        for (int effect : {EVENT_SURFACE, EVENT_GRID, EVENT_PARTICLE}) effects->Stop(effect);
        effects->ResetFades();
    }
    if (!IsVisual()) {
        if (g_pCharMgr) {
            // The player is looked up by the id noted at set-up. If that character is gone,
            // whoever the manager now has as player is given back instead.
            if (CChar* player = g_pCharMgr->GetChar(m_playerId)) g_pCharMgr->SetPlayerChar(player);
            if (CChar* player = g_pCharMgr->GetPlayer()) GiveBackPlayer(*player);
        }
    } else {
        if (g_pMap) g_pMap->Release();
        if (g_pCharMgr) g_pCharMgr->RemoveAllChars(true);
        ClearObjects();
    }
    m_setUpDone = false;
    // With these flags down, the next Update sets the stage up again from the start.
    m_stageMapLoaded = m_stageCharsPlaced = false;
}

// Switches drawing and updating together, so a hidden character does not go on acting unseen.
// Children that are no characters, and characters marked m_lookOnly, are left as they are.
void CEventScript::SetFieldCharsOn(bool on) {
    if (!g_pCharMgr) return;
    for (CCharMgr::ChildNode* n = g_pCharMgr->Children().First(); n != g_pCharMgr->Children().End();
         n = n->m_pNext)
        if (auto* c = dynamic_cast<CChar*>(static_cast<CMsgObject*>(n->m_pData)); c && !c->m_lookOnly) {
            c->SetDrawOn(on);
            if (CCharController* controller = c->GetController()) controller->SetUpdateOn(on);
        }
}

// The pointer holds until the list changes; UpdateObjects closes gaps in it, so it should not be
// kept from one frame to the next.
EventCreatedObject* CEventScript::FindCreated(uint32_t id) {
    return m_createdById.Find(m_created, id);
}

EventObject* CEventScript::FindEventObject(uint32_t id) {
    return m_objectsById.Find(m_objects, id);
}

// Starts a move or replaces the one under way. For a screen object the target is in screen pixels;
// for a map object it is a cell, although its start is kept in map pixels. False means there is no
// such object.
bool CEventScript::StartMove(uint32_t id, float speed, float acceleration, int32_t targetX, int32_t targetY,
                             bool waited) {
    EventCreatedObject* o = FindCreated(id);
    if (!o || !o->object) return false;
    o->moving = 1;
    o->waited = waited ? 1 : 0;
    o->speed = speed;
    o->acceleration = acceleration;
    o->moveStart = plat::timeGetTime();
    o->targetX = targetX;
    o->targetY = targetY;
    if (o->screen) {
        o->startX = o->object->m_screenX;
        o->startY = o->object->m_screenY;
    } else {
        o->startX = int32_t(o->object->m_mapX);
        o->startY = int32_t(o->object->m_mapY);
    }
    return true;
}

namespace {

// The distance a move has covered after t ms: the speed of each started
// 33-ms step, the acceleration added after each, summed in closed form; at
// least the step floor a started step (and one at the start).
float MoveDistance(uint32_t t, float speed, float acceleration) {
    // Rounds up to started steps: t = 0 gives 0, 1 to 33 ms give 1, and 34 ms gives 2. At 67 ms,
    // speed 4 and acceleration 1, three steps cover 3 * 4 + 1 * 3 * 2 / 2 = 15, the same as 4 + 5
    // + 6. The 64-bit sum keeps a very large t from wrapping.
    const double steps = double((uint64_t(t) + EVENT_STEP_MS - 1) / EVENT_STEP_MS);
    const double distance = steps * speed + double(acceleration) * steps * (steps - 1) / 2;
    const double least = EventStepFloor(steps);
    // A distance that is no number fails the comparison, so it falls back to the floor as well.
    return float(distance > least ? distance : least);
}

// Whether a move's own speed no longer carries it after t ms: the speed of
// the next step is not above 0 and does not grow, or is no number.
bool MoveStalled(uint32_t t, float speed, float acceleration) {
    // With speed 6 and acceleration -2, 66 ms gives two steps and a next speed of 2, so the move
    // goes on; 67 ms gives three steps and 0, so it has stalled. A start from speed 0 with
    // positive acceleration does not count as stalled.
    const double steps = double((uint64_t(t) + EVENT_STEP_MS - 1) / EVENT_STEP_MS);
    const double next = double(speed) + steps * double(acceleration);
    return !std::isfinite(next) || (acceleration <= 0 && next <= 0);
}

// Where the map draws the cell on the screen.
IsoPoint CellOnScreen(int32_t x, int32_t y) {
    return g_pMap ? g_pMap->TileToScreen(x, y) : CIsoView().TileToScreen(x, y);
}

}  // namespace

// Works out each position from the start, the target and the elapsed time rather than from the
// last position, so the frame rate does not change where an object is at a given moment.
void CEventScript::MoveCreatedObjects() {
    const uint32_t now = plat::timeGetTime();
    for (EventCreatedObject& o : m_created) {
        if (!o.moving || !o.object) continue;
        // Unsigned subtraction stays right when the millisecond clock wraps round to 0 during a
        // move.
        const uint32_t elapsed = now - o.moveStart;
        // A move the event waits on holds the player's controls: past the
        // longest a move takes it has arrived. One it does not wait on runs
        // its course, however long; when its own speed no longer carries it
        // it is put on its target, as a skipped walk puts its walker.
        const bool there =
            o.waited ? elapsed >= EVENT_MOVE_LONGEST_MS : MoveStalled(elapsed, o.speed, o.acceleration);
        // An infinite distance passes the arrival test below whatever the length of the path, so a
        // move declared over needs no branch of its own.
        const float distance =
            there ? std::numeric_limits<float>::infinity() : MoveDistance(elapsed, o.speed, o.acceleration);
        float sx = float(o.startX), sy = float(o.startY), tx = float(o.targetX), ty = float(o.targetY);
        if (!o.screen) {
            // Map pixels and cells to the screen points the map draws them
            // at under its current view.
            const IsoPoint start = CellOnScreen(o.startX / 24, o.startY / 12);
            const IsoPoint target = CellOnScreen(o.targetX, o.targetY);
            sx = float(start.x);
            sy = float(start.y);
            tx = float(target.x);
            ty = float(target.y);
        }
        const float dx = tx - sx, dy = ty - sy;
        const float whole = std::sqrt(dx * dx + dy * dy);
        // A move whose start and target coincide has a length of 0 and ends here, before the
        // division by whole. The object is put exactly on its target, which removes any rounding
        // left from the way.
        if (distance >= whole) {
            o.moving = 0;
            if (o.screen)
                o.object->SetScreenPosition(o.targetX, o.targetY, 0);
            else
                o.object->SetMapPosition(o.targetX * 24, o.targetY * 12, 0);
            continue;
        }
        // Takes the covered share of the straight line: from (0, 0) to (30, 40) the length is 50,
        // so a distance of 10 gives (6, 8).
        const float nx = sx + dx / whole * distance, ny = sy + dy / whole * distance;
        if (o.screen)
            o.object->SetScreenPosition(int32_t(std::floor(nx + 0.5f)), int32_t(std::floor(ny + 0.5f)), 0);
        else
            o.object->SetScreenPosition(int32_t(nx), int32_t(ny), 0);
    }
}

void CEventScript::UpdateObjects() {
    // One pass: the objects that have played their repeats leave, the others
    // close up behind them.
    size_t kept = 0;
    for (size_t i = 0; i < m_created.size(); ++i) {
        EventCreatedObject& o = m_created[i];
        CAniObject* object = o.object.get();
        bool done = !object;
        if (object) {
            // A resting map object is placed again at its own map position, so that its screen
            // position follows the view. A moving one is left out, as MoveCreatedObjects puts it
            // directly on the screen.
            if (!o.screen && !o.moving)
                object->SetMapPosition(object->m_mapX, object->m_mapY, object->m_mapZ);
            object->Update();
            // Each finished play counts once. With repeat 2 the first end starts the animation
            // again and the second removes the object; repeat 0 sets no limit.
            if (object->m_stopped) {
                ++o.plays;
                done = o.repeat != 0 && o.plays >= o.repeat;
                if (!done) object->Play(false);
            }
        }
        if (done) continue;
        // The kept index trails behind i after the first removal. Without a removal nothing is
        // moved, which also avoids moving an entry onto itself.
        if (kept != i) m_created[kept] = std::move(o);
        ++kept;
    }
    if (kept != m_created.size()) {
        m_created.resize(kept);
        // Entries have changed places, so the index by id must not rely on its old positions.
        m_createdById.Changed();
    }
    MoveCreatedObjects();
    for (EventObject& o : m_objects)
        if (o.object) o.object->Update();
    UpdateSounds();
}

// Refuses when sound cannot play, the number is taken or the sound does not start. The caller's
// description is copied, but the running fields begin at 0 whatever it held.
bool CEventScript::AddEventSound(const EventSound& fields, uint32_t soundId) {
    IEventSounds* sounds = GetEventSounds();
    if (!sounds || !sounds->CanPlay() || FindEventSound(fields.number)) return false;
    const uint32_t handle = sounds->StartSound(soundId, fields.positioned != 0);
    if (handle == 0) return false;
    EventSound entry = fields;
    entry.handle = handle;
    entry.plays = 0;
    entry.pause = 0;
    entry.endedAt = 0;
    m_sounds.push_back(entry);
    return true;
}

EventSound* CEventScript::FindEventSound(uint32_t number) {
    for (EventSound& s : m_sounds)
        if (s.number == number) return &s;
    return nullptr;
}

void CEventScript::RemoveEventSound(uint32_t number) {
    IEventSounds* sounds = GetEventSounds();
    // The handle is released while its entry still exists, as the entry holds the only number the
    // event knows it by.
    std::erase_if(m_sounds, [&](const EventSound& s) {
        if (s.number != number) return false;
        if (sounds) sounds->ReleaseSound(s.handle);
        return true;
    });
}

// Each sound at its level, placed on the field when positioned; one that has
// ended plays again after its pause until its repeat count is used up.
void CEventScript::UpdateSounds() {
    IEventSounds* sounds = GetEventSounds();
    if (!sounds || !g_pMap) return;
    const uint32_t now = plat::timeGetTime();
    for (auto it = m_sounds.begin(); it != m_sounds.end();) {
        EventSound& s = *it;
        // Placement and level are renewed in each pass, so a positioned sound follows changes of
        // the view and of its own fields.
        if (s.positioned)
            sounds->PlaceAtCell(s.handle, s.cellX, s.cellY, s.level);
        else
            sounds->SetLevel(s.handle, s.level);
        // An endedAt of 0 means the sound is playing. Setting it on the first sight of the end
        // keeps one end from being counted again in each frame of the pause.
        if (s.endedAt == 0 && sounds->IsFinished(s.handle)) {
            ++s.plays;
            if (s.repeat != 0 && s.plays >= s.repeat) {
                sounds->ReleaseSound(s.handle);
                it = m_sounds.erase(it);
                continue;
            }
            // The clock itself may read 0, which would look like a playing sound, so the time is
            // raised to at least 1.
            s.endedAt = std::max(1u, now);
            // The pause is a random number of whole steps below pauseRange: a range of 10 gives 0
            // to 9 steps, at most 297 ms with 33-ms steps. A range of 0 is caught first, since the
            // remainder would divide by zero; the sound then replays in this same pass.
            s.pause = s.pauseRange ? uint32_t(std::rand()) % s.pauseRange * EVENT_STEP_MS : 0;
        }
        if (s.endedAt != 0 && now - s.endedAt >= s.pause) {
            s.endedAt = 0;
            sounds->Replay(s.handle);
        }
        ++it;
    }
}

// Updates the height at once, so the bars are right in the frame that starts them and a duration
// of 0 reaches its end here.
void CEventScript::StartBars(bool growing, uint32_t duration) {
    m_barsRunning = true;
    m_barsGrowing = growing;
    m_barsStart = plat::timeGetTime();
    m_barsDuration = duration;
    UpdateBars();
}

void CEventScript::UpdateBars() {
    if (!m_barsRunning) return;
    float p = 1.0f;
    if (m_barsDuration > 0)
        p = std::min(1.0f, float(plat::timeGetTime() - m_barsStart) / float(m_barsDuration));
    // With a full height of 60 and a quarter of the duration gone, growing bars stand at 15 and
    // shrinking ones at 45. At p = 1 the height stays at its end value and the updates stop.
    m_barHeight = float(m_fullBarHeight) * (m_barsGrowing ? p : 1.0f - p);
    if (p >= 1.0f) m_barsRunning = false;
}

// ---- Selection ----

CEventSelectionWindow* CEventScript::SelectionWindow() const {
    if (!g_pWindowMgr) return nullptr;
    return dynamic_cast<CEventSelectionWindow*>(g_pWindowMgr->FindWindowByName(EVENT_SELECTION_WINDOW_NAME));
}

// Begins a fresh question; the answers and the result functions follow, and ShowSelection opens
// it. A question still waiting is closed first. The title must not point into the old selection,
// which is replaced before the title is read.
void CEventScript::BeginSelection(uint8_t mode, uint32_t mask, const char* title, uint32_t number,
                                  uint32_t timeLimit, uint8_t defaultAnswer, uint8_t extra, uint8_t tieRule) {
    CEventSelectionWindow* window = SelectionWindow();
    if (m_selection.waiting && window) window->CloseSelection();
    m_selection = EventSelection{};
    m_selection.begun = true;
    m_selection.mode = mode;
    m_selection.title = title ? title : "";
    m_selection.mask = mask;
    m_selection.number = number;
    m_selection.timeLimit = timeLimit;
    m_selection.defaultAnswer = defaultAnswer;
    m_selection.extra = extra;
    m_selection.tieRule = tieRule;
    // An answer position of 0 is a valid vote, so missing votes need a mark of their own.
    std::fill(std::begin(m_selection.votes), std::end(m_selection.votes), EVENT_NONE);
    CChar* lead = LeadCharacter();
    const int32_t ownType = lead ? GetCharTypeIndex(lead->GetResourceId()) : -1;
    if (window) {
        window->BeginSelection(mode, m_selection.title.c_str(), mask, extra, this, ownType);
        window->SetDefaultAnswer(defaultAnswer);
    }
}

// Appends an answer and returns false once the list is full. A given function becomes the result
// of its position; an empty one leaves the table entry as it was. The selection keeps its list
// even when there is no window.
bool CEventScript::AddAnswer(const char* text, const char* function) {
    if (m_selection.answers.size() >= EVENT_MAX_ANSWERS) return false;
    const size_t position = m_selection.answers.size();
    m_selection.answers.emplace_back(text ? text : "");
    if (function && function[0]) m_selection.results[position] = function;
    if (CEventSelectionWindow* window = SelectionWindow()) window->AddAnswer(text ? text : "");
    return true;
}

// Replaces an answer already in the list and cannot extend it. Positions past the result table
// still change their text but get no function.
bool CEventScript::SetAnswerAt(int32_t position, const char* text, const char* function) {
    if (position < 0 || size_t(position) >= m_selection.answers.size()) return false;
    m_selection.answers[size_t(position)] = text ? text : "";
    if (function && function[0] && position < EVENT_RESULT_COUNT) m_selection.results[position] = function;
    if (CEventSelectionWindow* window = SelectionWindow())
        window->SetConditionalAnswer(position, text ? text : "");
    return true;
}

// The opening time is the base for both the time limit and the delayed answers. From here on
// Update goes to HandleSelection in place of the function.
void CEventScript::ShowSelection() {
    if (CEventSelectionWindow* window = SelectionWindow()) window->OpenSelection();
    m_selection.waiting = true;
    m_selection.openTime = plat::timeGetTime();
}

// Overwrites the whole table, so it belongs before the answers that name functions of their own.
// It also sets the flag without which TakeChoice does not jump at all. The names array must hold
// at least count entries.
void CEventScript::SetResultFunctions(const char* const names[], int count) {
    for (int i = 0; i < EVENT_RESULT_COUNT; ++i)
        m_selection.results[i] = i < count && names[i] ? names[i] : "";
    m_selection.resultFunctions = true;
}

// Gathers the votes for this question and picks the outcome, returning false while it is still
// open. Matching records are removed as they are read, but their votes stay in the selection, so
// votes may arrive over many frames.
bool CEventScript::SettleSelection() {
    EventSelection& s = m_selection;
    CEventFunction* running = Running();
    CChar* lead = LeadCharacter();
    const uint32_t leadId = lead ? lead->GetCharId() : 0;
    if (g_pEventMgr && running) {
        std::vector<EventChoiceRecord>& records = g_pEventMgr->ChoiceRecords();
        for (auto it = records.begin(); it != records.end();) {
            // File, function and number must all match; records of other questions stay in the
            // list for whoever asked them.
            if (it->file != m_fileName || it->function != running->GetName() || it->selection != s.number) {
                ++it;
                continue;
            }
            // A record of a type past the vote table stores no vote.
            if (it->typeIndex < EVENT_TYPE_COUNT) {
                s.votes[it->typeIndex] = int32_t(it->position);
                s.voteValues[it->typeIndex] = it->value;
            }
            if (it->charId == leadId) {
                s.lead = int32_t(it->position);
                s.leadValue = it->value;
            }
            if (it->deciding) {
                s.deciding = int32_t(it->position);
                s.decidingValue = it->value;
            }
            it = records.erase(it);
        }
    }
    // Each set bit of the mask names a type whose vote is required: mask 5 waits for types 0 and
    // 2. A mask of 0 waits for no vote here.
    for (int n = 0; n < EVENT_TYPE_COUNT; ++n)
        if ((s.mask >> n & 1u) && s.votes[n] == EVENT_NONE) return false;
    switch (s.mode) {
        case 0:
            // In mode 0 the lead's own choice decides, so the question stays open without it even
            // when the mask is satisfied.
            if (s.lead == EVENT_NONE) return false;
            s.chosen = s.lead;
            s.chosenValue = s.leadValue;
            break;
        case 1:
            s.chosen = s.deciding;
            s.chosenValue = s.decidingValue;
            break;
        case 2: {
            struct Pair {
                int32_t answer;
                uint32_t value;
                int count;
            };
            // Votes are counted by answer and value together, so two votes for the same answer
            // with different values do not add up.
            std::vector<Pair> pairs;
            for (int n = 0; n < EVENT_TYPE_COUNT; ++n) {
                if (s.votes[n] == EVENT_NONE) continue;
                auto hit = std::find_if(pairs.begin(), pairs.end(), [&](const Pair& p) {
                    return p.answer == s.votes[n] && p.value == s.voteValues[n];
                });
                if (hit == pairs.end())
                    pairs.push_back({s.votes[n], s.voteValues[n], 1});
                else
                    ++hit->count;
            }
            if (pairs.empty()) break;
            const Pair* best = &pairs[0];
            for (const Pair& p : pairs)
                if (p.count > best->count) best = &p;
            const bool tie = std::count_if(pairs.begin(), pairs.end(),
                                           [&](const Pair& p) { return p.count == best->count; }) > 1;
            // Votes 1, 1, 2 with equal values choose answer 1. Votes 1, 2 are a tie: rule 0
            // follows the deciding character, rule 1 takes the default answer with value 0, and
            // any other rule leaves the chosen answer unchanged.
            if (!tie) {
                s.chosen = best->answer;
                s.chosenValue = best->value;
            } else if (s.tieRule == 0) {
                s.chosen = s.deciding;
                s.chosenValue = s.decidingValue;
            } else if (s.tieRule == 1) {
                s.chosen = s.defaultAnswer;
                s.chosenValue = 0;
            }
            break;
        }
        default:
            break;
    }
    return true;
}

// Reports the combined code but jumps by position alone, so an answer's value does not affect
// which function follows. An outcome without a choice has a negative position and is reported
// without a jump.
void CEventScript::TakeChoice(int32_t code) {
    if (g_pEventMgr) g_pEventMgr->AddReport(m_selection.number, code);
    const int32_t position = m_selection.chosen;
    // Only positions of the result table jump.
    if (m_selection.resultFunctions && position >= 0 && position < EVENT_RESULT_COUNT &&
        !m_selection.results[position].empty())
        RequestJump(m_selection.results[position].c_str());
}

// Runs in each frame while a question waits. It first tries to settle with the records at hand;
// failing that, it offers delayed answers and picks up the player's own. That answer is not
// counted directly but goes out as a record, to be read by a later call.
void CEventScript::HandleSelection() {
    EventSelection& s = m_selection;
    CEventSelectionWindow* window = SelectionWindow();
    if (window) window->SetVotes(s.votes);
    if (SettleSelection()) {
        if (window) {
            // Settling may have taken in new votes since the window was last told, so it is given
            // them again before the vote is finished.
            window->SetVotes(s.votes);
            window->FinishVote();
            if (s.waiting) window->CloseSelection();
        }
        s.answered = false;
        s.waiting = false;
        // Value and position share one number: value 2 with position 3 gives 203, and no choice
        // gives -1. The waiting flag is already down, so the jump this may request is taken by the
        // next Update.
        TakeChoice(s.chosen == EVENT_NONE ? -1 : int32_t(s.chosenValue) * 100 + s.chosen);
        return;
    }
    // The player's answer is already on its way; what is missing now are the records, and
    // answering again would send it twice.
    if (s.answered) return;
    const uint32_t t = plat::timeGetTime() - s.openTime;
    // The offered flag lets each delayed answer in once. These are appended to the list, while
    // those of timed2 replace the answer at a given position.
    for (EventTimedAnswer& a : s.timed1)
        if (!a.offered && a.delay <= t) {
            a.offered = true;
            AddAnswer(a.text.c_str(), a.function.c_str());
        }
    for (EventTimedAnswer& a : s.timed2)
        if (!a.offered && a.delay <= t) {
            a.offered = true;
            SetAnswerAt(a.position, a.text.c_str(), a.function.c_str());
        }
    int32_t position = -1;
    uint32_t value = 0;
    // Once the limit is reached the default answer is taken without asking the window, so a
    // question with a limit ends even if no window exists. A limit of 0 means none.
    if (s.timeLimit != 0 && t >= s.timeLimit) {
        position = s.defaultAnswer;
    } else {
        if (!window) return;
        position = window->GetResult(&value);
        // A negative position means the player has not chosen yet.
        if (position < 0) return;
    }
    s.answered = true;
    CChar* lead = LeadCharacter();
    EventChoiceRecord record;
    if (lead) {
        // The deciding mark comes from the lead's own entry in the party; without such an entry
        // the record keeps its default.
        if (CCharData* data = lead->GetData())
            if (CTeamMember* own = data->Party().FindMember(lead->GetInfo(nullptr)))
                record.deciding = own->m_leader;
        record.typeIndex = uint16_t(GetCharTypeIndex(lead->GetResourceId()));
        record.charId = lead->GetCharId();
    }
    // These three fields are what SettleSelection compares, so they have to be filled from the
    // same sources it uses.
    record.file = m_fileName;
    record.function = Running() ? Running()->GetName() : "";
    record.selection = s.number;
    record.position = uint32_t(position);
    record.value = value;
    if (!g_pEventMgr) return;
    // When connected, the record goes out in packed form and is not added to the local list, so
    // the question stays open until a matching record arrives there. It is sent under the player's
    // real id, as the lead of a visual event carries another.
    if (g_pEventMgr->Requests().IsConnected()) {
        const auto bytes = record.Pack();
        g_pEventMgr->Requests().SendEventSelection(m_playerId, g_pEventMgr->FunctionIndex(), bytes.data(),
                                                   bytes.size());
    } else {
        // Without a connection the record goes straight into the list, and the next frame's call
        // settles the question with it.
        g_pEventMgr->ChoiceRecords().push_back(record);
    }
}
