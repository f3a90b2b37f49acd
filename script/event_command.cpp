/*
 * Gives the event commands their common base: stored parameter records, typed access to them,
 * default answers to the runner, and the lookup of the character or script a command acts on. Load
 * fills a command from the file's records; the getters then read them on demand, checking the type
 * but returning the field regardless. FindTarget builds on those getters and runs again on each
 * Execute of a CTargetCommand. ResetState zeroes the state word that Elapsed reads as a start
 * time. MakeEventCommand finds the class of a kind by asking the families in turn.
 */
#include "script/event_command.h"

#include <cstdlib>

#include "anim/ani_object.h"
#include "core/error_box.h"
#include "data/text_tables.h"
#include "platform/clock.h"
#include "script/event_commands.h"
#include "script/event_mgr.h"
#include "script/event_script.h"
#include "ui/ui_services.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"
#include "world/map/speech_data.h"

void PlayEventEffect(uint16_t id) {
    if (id == 0) return;
    if (IUiSound* sound = GetUiSound()) sound->PlaySoundEffect(id, -1, -1, 1);
}

void ReportEventError(int row, std::initializer_list<TextArg> args) {
    const std::string text = FormatTableText(GetTableText(EVENT_ERROR_TABLE, row), args);
    // The finished text goes in as an argument, not as the format, so a percent sign that came
    // from args is printed instead of read as a conversion.
    ReportError("%s", text.c_str());
}

CEventCommand::CEventCommand(uint32_t kind) : m_kind(kind) {}

CEventCommand::~CEventCommand() = default;

bool CEventCommand::Create() {
    m_params.clear();
    m_pOwner = nullptr;
    m_state = 0;
    m_index = -1;
    return true;
}

bool CEventCommand::Release() {
    m_params.clear();
    return true;
}

// Create sets the owner to null and the index to -1, so the owner is stored after it, and SetIndex
// has to come after Load. The records are copied: the file data may go away once this returns.
bool CEventCommand::Load(const EventCommandData& data, CEventFunction* owner) {
    Release();
    Create();
    m_pOwner = owner;
    m_params = data.params;
    return true;
}

bool CEventCommand::Execute(uint8_t) {
    return false;
}

bool CEventCommand::TryFinish() {
    return true;
}

bool CEventCommand::ResetState() {
    m_state = 0;
    return true;
}

CEventScript* CEventCommand::GetScript() const {
    return m_pOwner ? m_pOwner->GetScript() : nullptr;
}

const EventParam& CEventCommand::Param(uint32_t index) const {
    static const EventParam kEmpty{};
    return index < m_params.size() ? m_params[index] : kEmpty;
}

void CEventCommand::CheckType(uint32_t index, uint8_t expected, uint8_t other) const {
    if (index >= m_params.size()) return;  // an empty record, nothing to say
    const uint8_t type = m_params[index].type;
    if (type == expected || type == other) return;
    // Once a command: a command that runs on finds its parameters each
    // frame, and each report is a box.
    if (m_typeReported) return;
    m_typeReported = true;
    if (other != 0xFF)
        ReportEventError(2, {int(expected), int(other), int(type)});
    else
        ReportEventError(1, {int(expected), int(type)});
}

// For a stored record the pointer leads into m_params, so it holds only until Load or Release
// clears them.
const char* CEventCommand::GetTextParam(uint32_t index) const {
    CheckType(index, 0);
    return Param(index).text;
}

// A missing record and a stored 255 both give the default, but a record of another type gives its
// unused byteValue, 0 as read from the file, after the report.
uint8_t CEventCommand::GetByteParam(uint32_t index, uint8_t defaultValue) const {
    if (index >= m_params.size()) return defaultValue;
    CheckType(index, 1);
    const uint8_t value = Param(index).byteValue;
    return value == EVENT_NO_BYTE ? defaultValue : value;
}

// Differs from GetByteParam past the count, where the default is not used. With two parameters,
// OptionalByte(2, 5) is 0; with a third holding 255 it is 5, and holding 7 it is 7. The qualified
// call skips any override of GetByteParam.
uint8_t CEventCommand::OptionalByte(uint32_t index, uint8_t defaultValue) const {
    if (index >= m_params.size()) return 0;
    return CEventCommand::GetByteParam(index, defaultValue);
}

uint16_t CEventCommand::GetType2Param(uint32_t index) const {
    CheckType(index, 2);
    return Param(index).shortValue;
}

uint16_t CEventCommand::GetType3Param(uint32_t index) const {
    CheckType(index, 3);
    return Param(index).shortValue;
}

void CEventCommand::GetPointParam(int32_t* x, int32_t* y, uint32_t index) const {
    CheckType(index, 4);
    *x = Param(index).x;
    *y = Param(index).y;
}

uint16_t CEventCommand::GetType5Param(uint32_t index) const {
    CheckType(index, 5);
    return Param(index).shortValue;
}

uint32_t CEventCommand::GetType6Param(uint32_t index) const {
    CheckType(index, 6);
    return Param(index).tripleFirst;
}

// Type 11 is accepted too because the reader puts its single value in tripleSecond.
uint32_t CEventCommand::GetType6Param2(uint32_t index) const {
    CheckType(index, 6, 11);
    return Param(index).tripleSecond;
}

uint8_t CEventCommand::GetType6Flag(uint32_t index) const {
    CheckType(index, 6);
    return Param(index).tripleFlag;
}

uint16_t CEventCommand::GetType7Param(uint32_t index) const {
    CheckType(index, 7);
    return Param(index).shortValue;
}

// Number 15 becomes 2200015 in mode 1 and 2100015 in mode 3. The bases lie 100000 apart and a
// number is at most 65535, so ids of two bases can't meet.
uint32_t CEventCommand::GetType8Param(uint32_t index, uint8_t mode) const {
    CheckType(index, 8);
    const uint32_t number = Param(index).shortValue;
    switch (mode) {
        case 0:
        case 2:
            return EVENT_PLAYER_BASE + number;
        case 1:
            return EVENT_NPC_BASE + number;
        case 3:
            return EVENT_MONSTER_BASE + number;
        default:
            ReportEventError(3, {int(mode)});
            return 0;
    }
}

uint16_t CEventCommand::GetType9Param(uint32_t index) const {
    CheckType(index, 9);
    return Param(index).shortValue;
}

const char* CEventCommand::GetType10Text(uint32_t index) const {
    CheckType(index, 10);
    return Param(index).text;
}

uint32_t CEventCommand::GetType12Param(uint32_t index) const {
    CheckType(index, 12);
    return Param(index).longValue;
}

// Start 1000 and now 1033 give 33; now 990 gives 0, where the plain unsigned difference would be
// 4294967286. After ResetState the start is 0, so a command has to store its own start time before
// this measures its run.
uint32_t CEventCommand::Elapsed() const {
    const uint32_t now = plat::timeGetTime();
    return now > m_state ? now - m_state : 0;
}

int32_t CEventCommand::TextInt(uint32_t index) const {
    return int32_t(std::atol(GetTextParam(index)));
}

double CEventCommand::TextReal(uint32_t index) const {
    return std::atof(GetTextParam(index));
}

CChar* CEventCommand::FindTarget(uint32_t kindIndex, uint32_t numberIndex) const {
    const uint8_t kind = GetByteParam(kindIndex, 0);
    // Leaves before GetType8Param, which would report a mode above 3 as an error.
    if (kind > 3) return nullptr;
    const uint32_t id = GetType8Param(numberIndex, kind);
    CEventScript* event = GetScript();
    switch (kind) {
        case 0:
            return g_pCharMgr ? g_pCharMgr->FindCharByType(uint16_t(GetCharTypeIndex(id)), 0, false)
                              : nullptr;
        case 1:
            return g_pCharMgr ? g_pCharMgr->FindCharByResourceId(1, id, false) : nullptr;
        case 2:
            return event ? event->LeadCharacter() : nullptr;
        case 3:
            return g_pCharMgr ? g_pCharMgr->FindCharByResourceId(2, id, false) : nullptr;
        default:
            return nullptr;
    }
}

const char* CEventCommand::SpeechText(uint32_t index) const {
    const uint16_t id = GetType7Param(index);
    CEventScript* event = GetScript();
    const CSpeechData* speech = event ? event->GetSpeech() : nullptr;
    return speech ? speech->GetText(id) : nullptr;
}

template <>
CChar* CSubjectCommand<CChar>::FindSubject() const {
    return FindTarget(0, 1);
}

template <>
CEventScript* CSubjectCommand<CEventScript>::FindSubject() const {
    return GetScript();
}

// Without character data nothing changes; without a sprite the motion state is still set.
void HoldRestMotion(CChar& character) {
    CCharData* data = character.GetData();
    if (!data) return;
    data->SetMotion(EVENT_REST_STATE);
    if (CAniObject* sprite = character.GetAniObject()) {
        sprite->SetMotion(uint8_t(data->m_restMotion));
        sprite->Play(true);
    }
}

// The first family to return a command wins, so a kind claimed by two would go to the earlier one.
// Only the talk family is told about the second form.
std::unique_ptr<CEventCommand> MakeEventCommand(int kind, bool second) {
    if (auto command = MakeFlowCommand(kind)) return command;
    if (auto command = MakeTalkCommand(kind, second)) return command;
    if (auto command = MakeCharCommand(kind)) return command;
    if (auto command = MakeScreenCommand(kind)) return command;
    return nullptr;
}
