/*
 * Turns server messages about the party, the store, timers, combos and the event log into calls or
 * records for the windows, the game scene and the game world, and writes party and store messages
 * in the same byte layout. A reader takes a form byte first, then that form's fields in wire
 * order, and tests Failed() before it passes any of them on, so a message cut short in its fields
 * has no effect. Party messages take one of two paths: with the team window present they become
 * records posted to it, otherwise they change a party list kept in the session. Records are built
 * on the heap and their ownership moves to the receiver when posted.
 */
#include "net/handlers/play_messages.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "data/game_hooks.h"
#include "net/connection.h"
#include "net/game_session.h"
#include "net/handlers/char_records.h"
#include "net/handlers/list_fields.h"
#include "net/handlers/server_windows.h"
#include "net/handlers/window_names.h"
#include "net/handlers/window_records.h"
#include "net/packet_reader.h"
#include "net/packet_writer.h"

namespace {

// The member block; false for a detail form that is not known.
bool GetMember(CPacketReader& body, CPartyMember& member) {
    body.GetString(member.m_name);
    member.m_kind = body.GetByte();
    member.m_detailForm = body.GetByte();
    // The wire value is relative to PARTY_VALUE_BASE. WritePartyMember takes the same base off, so
    // both sides must change together.
    member.m_value = body.GetDword() + PARTY_VALUE_BASE;
    member.m_level = body.GetByte();
    // The detail form is read before the value and level, but the fields it selects come after
    // them.
    switch (member.m_detailForm) {
        case 0:
            member.m_extraValue = body.GetDword();
            return true;
        case 1:
        case 2:
            body.GetString(member.m_text);
            return true;
        case 3:
            member.m_byte = body.GetByte();
            // The array's length decides how many words are read, so resizing m_words changes the
            // wire layout. WritePartyMember sends three: x, y and a 0.
            for (uint16_t& w : member.m_words) w = body.GetWord();
            return true;
        default:
            // The length of an unknown detail is not known either, so nothing after it could be
            // read. Party drops the whole message.
            return false;
    }
}

// Works in two stages: the first switch only reads fields, and nothing is changed until the whole
// message has been read. After that the form picks a sound, a change to the session's list or a
// record for the team window.
void Party(CGameSession& session, CPacketReader& body) {
    const uint8_t form = body.GetByte();
    char text[WINDOW_TEXT_SIZE] = {};
    uint8_t value = 0;
    CPartyMember member;
    switch (form) {
        case 1:
        case 2:
        case 6:
        case 9:
            body.GetString(text);
            break;
        case 4:
        case 10:
            body.GetString(text);
            value = body.GetByte();
            break;
        case 5:
        case 7:
            if (!GetMember(body, member)) return;
            break;
        case 3:
        case 8:
            break;
        default:
            return;
    }
    if (body.Failed()) return;
    // Form 10 only plays a sound, so it is settled before the window is looked for and works with
    // or without one.
    if (form == 10) {
        GameWorld().PlayTableSound(text, value);
        return;
    }
    const bool window = FindAnyServerWindow(TEAM_WINDOW) != nullptr;
    if (!window) {
        // The list is made on first need and then kept in the session, so later messages build on
        // the same members.
        if (!session.m_party) session.m_party = GameWorld().MakePartyList();
        IPartyList* party = session.m_party.get();
        if (!party) return;
        switch (form) {
            case 4: {
                // The list's team name has its own limit, shorter or longer than the window text,
                // so it goes through a buffer of that size plus the terminator.
                char name[PARTY_TEAM_NAME_MAX + 1];
                CopyRecordText(name, text);
                party->SetTeam(name, value);
                break;
            }
            case 5:
                party->AddOrUpdateMember(member);
                break;
            case 6:
                party->RemoveMember(text);
                break;
            case 7:
                party->UpdateMember(member);
                break;
            case 9:
                party->PromoteMember(text);
                break;
            // Forms 1, 2, 3 and 8 land here: without the team window they leave the list as it
            // was.
            default:
                break;
        }
        return;
    }
    std::unique_ptr<CMsgPayload> record;
    switch (form) {
        case 1:
        case 2:
        case 4: {
            auto teamText = std::make_unique<CTeamTextMsg>(form == 4 ? MSG_TEAM_NAME : MSG_TEAM_TEXT);
            teamText->m_form = form;
            CopyRecordText(teamText->m_text, text);
            // Forms 1 and 2 carry no value byte and pass on the 0 set at the start; only form 4
            // fills it.
            teamText->m_value = value;
            record = std::move(teamText);
            break;
        }
        case 3:
            record = std::make_unique<CSignalMsg>(MSG_TEAM_FORM3);
            break;
        case 5:
        case 7: {
            auto teamMember =
                std::make_unique<CTeamMemberMsg>(form == 5 ? MSG_TEAM_ADD_MEMBER : MSG_TEAM_UPDATE_MEMBER);
            teamMember->m_member = member;
            record = std::move(teamMember);
            break;
        }
        case 6:
        case 9: {
            auto name =
                std::make_unique<CWindowNameMsg>(form == 6 ? MSG_TEAM_REMOVE_MEMBER : MSG_TEAM_PROMOTE);
            CopyRecordText(name->m_name, text);
            record = std::move(name);
            break;
        }
        case 8:
            record = std::make_unique<CSignalMsg>(MSG_TEAM_FORM8);
            break;
        default:
            // The forms still possible here are 1 to 9, and the cases above cover them, so record
            // is set once this switch is passed.
            return;
    }
    // Opening comes before the lookup below, so the record goes to the window as it stands after
    // the call.
    if (form == 2 || form == 3) OpenServerWindow(TEAM_WINDOW);
    // The party window may be a child window: its port is reached directly.
    CMsgObject* target = FindAnyServerWindow(TEAM_WINDOW);
    // Read before the call because the order in which arguments are evaluated is not fixed: record
    // could already be moved from when its id is fetched.
    const uint32_t id = record->m_id;
    PostMessageTo(0, target, 0, id, std::move(record), nullptr);
}

void Store(CPacketReader& body) {
    const uint8_t form = body.GetByte();
    switch (form) {
        case 0: {
            auto record = std::make_unique<CStoreOpenMsg>();
            body.GetString(record->m_owner);
            record->m_a = body.GetWord();
            record->m_flag = body.GetByte() != 0;
            const uint8_t count = body.GetByte();
            // The loop ends as soon as a read fails, so a large count in a short message does not
            // keep it running.
            for (uint8_t n = 0; n < count && !body.Failed(); ++n) {
                const uint32_t value = body.GetDword();
                // Values past MAX_VALUES are still read, then dropped. A message that breaks off
                // among these surplus values is therefore refused as a whole.
                if (record->m_values.size() < CStoreOpenMsg::MAX_VALUES) record->m_values.push_back(value);
            }
            if (!body.Failed()) PostToGameScene(std::move(record));
            break;
        }
        case 1: {
            auto record = std::make_unique<CStoreNoticeMsg>();
            record->m_flag = body.GetByte() != 0;
            body.GetString(record->m_text);
            if (!body.Failed()) PostToGameScene(std::move(record));
            break;
        }
        case 2:
            HideServerWindow(TRADE_WINDOW);
            HideServerWindow(NPC_MENU_WINDOW);
            break;
        case 3:
        case 4: {
            char text[WINDOW_TEXT_SIZE];
            body.GetString(text);
            // The buffer has no starting content, so it is shown only once the read is known to
            // have worked.
            if (!body.Failed()) ShowServerNotice(text);
            break;
        }
        case 5: {
            auto record = std::make_unique<CStoreItemsMsg>();
            const uint8_t count = body.GetByte();
            for (uint8_t n = 0; n < count && !body.Failed(); ++n) {
                CStoreEntry entry;
                entry.m_a = body.GetWord();
                entry.m_b = body.GetWord();
                entry.m_value = body.GetDword();
                // The same rule as for form 0: surplus entries are read but not kept.
                if (record->m_entries.size() < CStoreItemsMsg::MAX_ENTRIES)
                    record->m_entries.push_back(entry);
            }
            if (!body.Failed()) PostToGameScene(std::move(record));
            break;
        }
        case 6:
            PostToGameScene(std::make_unique<CSignalMsg>(MSG_STORE_CLOSE));
            break;
        default:
            break;
    }
}

void Timer(CPacketReader& body) {
    const uint8_t form = body.GetByte();
    // Only forms 0 and 1 exist; others leave before a record is made.
    if (form > 1) return;
    auto record = std::make_unique<CTimerMsg>();
    body.GetString(record->m_name);
    // Form 0 carries a 32-bit value, form 1 a byte that is stored plus one. Byte 0 becomes action
    // 1 and 255 becomes 256, which is why the result is 16 bits wide and is never 0 when it comes
    // from the wire.
    if (form == 0)
        record->m_value = body.GetDword();
    else
        record->m_action = uint16_t(body.GetByte() + 1);
    if (!body.Failed()) PostToWindowMgr(std::move(record));
}

void Combo(CPacketReader& body) {
    const uint8_t form = body.GetByte();
    if (form == 0) {
        auto record = std::make_unique<CComboOptionsMsg>();
        const uint8_t flags = body.GetByte();
        // Bits 1 to 4 go to places 0 to 3, and bit 0 is ignored. Flags 0x0A have bits 1 and 3 set,
        // giving 1, 0, 1, 0.
        for (int bit = 1; bit <= 4; ++bit) record->m_bits[bit - 1] = (flags >> bit) & 1;
        if (!body.Failed()) PostToWindow(COMBO_SETUP_WINDOW, std::move(record));
    } else if (form == 1) {
        const uint8_t detail = body.GetByte();
        if (detail == 2) {
            const uint32_t a = body.GetDword();
            const uint32_t charId = body.GetDword();
            const uint16_t b = body.GetWord();
            const uint16_t c = body.GetWord();
            // Failed() stands first so that HandOverCombo is not called with half-read values.
            // When it returns true the matter is settled, and no delayed record is posted.
            if (body.Failed() || GameWorld().HandOverCombo(charId, b, c)) return;
            auto record = std::make_unique<CComboTargetMsg>();
            record->Set(a, charId, b, c);
            GameWorld().PostCharRecord(std::move(record), COMBO_DELAY);
        } else if (detail == 4) {
            const uint32_t a = body.GetDword();
            const uint8_t count = body.GetByte();
            // The pairs come interleaved on the wire and are split into two arrays here. The count
            // is one byte, so each holds at most 255 values.
            std::vector<uint32_t> first(count), second(count);
            for (uint8_t n = 0; n < count; ++n) {
                first[n] = body.GetDword();
                second[n] = body.GetDword();
            }
            // An empty list is dropped, so Set gets at least one pair.
            if (body.Failed() || count == 0) return;
            auto record = std::make_unique<CComboListMsg>();
            record->Set(a, count, first.data(), second.data());
            GameWorld().PostCharRecord(std::move(record), COMBO_DELAY);
        }
    } else if (form == 2) {
        const uint8_t a = body.GetByte();
        const uint8_t b = body.GetByte();
        const uint8_t c = body.GetByte();
        if (body.Failed()) return;
        auto record = std::make_unique<CPlayerValuesMsg>();
        record->Set(a, b, c);
        // Posted with delay 0, unlike the two combo records above, which wait COMBO_DELAY.
        GameWorld().PostCharRecord(std::move(record), 0);
    }
}

void EventLog(CPacketReader& body) {
    const uint8_t form = body.GetByte();
    if (form == 1) {
        auto record = std::make_unique<CEventLogTableMsg>();
        record->m_group = body.GetByte();
        const uint8_t count = body.GetByte();
        record->m_count = count;
        for (uint8_t n = 0; n < count && !body.Failed(); ++n) {
            record->m_keys[n] = body.GetByte();
            record->m_values[n] = body.GetByte();
        }
        if (!body.Failed()) PostToWindowMgr(std::move(record));
    } else if (form == 2) {
        auto record = std::make_unique<CEventLogValueMsg>();
        record->m_group = body.GetByte();
        const uint8_t detail = body.GetByte();
        // Only detail 1 is known; any other ends here, before the key and value are read.
        if (detail != 1) return;
        record->m_key = body.GetByte();
        record->m_value = body.GetByte();
        if (!body.Failed()) PostToWindowMgr(std::move(record));
    } else if (form == 3) {
        auto record = std::make_unique<CEventLogLinesMsg>();
        record->m_a = body.GetByte();
        const uint8_t count = body.GetByte();
        // The first on the wire lands last among those kept.
        const uint8_t kept = uint8_t(std::min<size_t>(count, CEventLogLinesMsg::MAX_LINES));
        // The count of lines stored, not the count sent, so a reader of the record stays within
        // the filled places.
        record->m_count = kept;
        for (uint8_t n = 0; n < count && !body.Failed(); ++n) {
            const uint32_t date = body.GetDword();
            char text[WINDOW_TEXT_SIZE];
            body.GetString(text);
            // Lines beyond the limit are read in full first, since each text must be passed to
            // reach the next line.
            if (n >= kept) continue;
            record->m_values[kept - 1 - n] = date;
            CopyRecordText(record->m_texts[kept - 1 - n], text);
        }
        if (!body.Failed()) PostToWindowMgr(std::move(record));
    }
}

}  // namespace

// The one handler here that passes the session on, because the party list lives in it.
void HandlePartyMessage(CGameSession& session, uint8_t, CPacketReader& body) {
    if (IsServerConnected()) Party(session, body);
}

void HandleStoreMessage(CGameSession&, uint8_t, CPacketReader& body) {
    if (IsServerConnected()) Store(body);
}

void HandleTimerMessage(CGameSession&, uint8_t, CPacketReader& body) {
    if (IsServerConnected()) Timer(body);
}

void HandleComboMessage(CGameSession&, uint8_t, CPacketReader& body) {
    if (IsServerConnected()) Combo(body);
}

void HandleEventLogMessage(CGameSession&, uint8_t, CPacketReader& body) {
    EventLog(body);
}

// ---- Writers ----

std::vector<uint8_t> WritePartyText(uint8_t form, const std::string& text) {
    CMessageWriter message(SERVER_PARTY);
    // Fits forms 1, 2, 6 and 9, which Party reads as a single text. The form is not checked here.
    message.PutByte(form).PutText(text);
    return message.Take();
}

// The counterpart of Store's form 0: heading, tax rate, signboard and looks arrive as m_owner,
// m_a, m_flag and m_values.
std::vector<uint8_t> WriteStoreSetup(const std::string& heading, uint16_t taxRate, bool signboard,
                                     const std::vector<uint32_t>& looks) {
    CMessageWriter message(SERVER_STORE);
    message.PutByte(0).PutText(heading).PutWord(taxRate).PutByte(signboard ? 1 : 0);
    // The count is a single byte, which holds at most 255.
    message.PutByte(uint8_t(looks.size()));
    for (uint32_t look : looks) message.PutDword(look);
    return message.Take();
}

std::vector<uint8_t> WriteStoreOpenResult(bool success, const std::string& text) {
    CMessageWriter message(SERVER_STORE);
    // The flag goes before the text, the order in which Store's form 1 reads them.
    message.PutByte(1).PutByte(success ? 1 : 0).PutText(text);
    return message.Take();
}

std::vector<uint8_t> WriteStoreList(const std::vector<CStoreListEntry>& entries) {
    CMessageWriter message(SERVER_STORE);
    message.PutByte(5).PutByte(uint8_t(entries.size()));
    // Slot, count and price are read back as m_a, m_b and m_value, so the order and widths must
    // match Store's form 5.
    for (const CStoreListEntry& e : entries) message.PutWord(e.slot).PutWord(e.count).PutDword(e.price);
    return message.Take();
}

std::vector<uint8_t> WriteTradeWindowsHidden() {
    CMessageWriter message(SERVER_STORE);
    message.PutByte(2);
    return message.Take();
}

std::vector<uint8_t> WriteStoreClosed() {
    CMessageWriter message(SERVER_STORE);
    message.PutByte(6);
    return message.Take();
}

std::vector<uint8_t> WritePartySignal(uint8_t form) {
    CMessageWriter message(SERVER_PARTY);
    // Fits forms 3 and 8, which have no fields after the form byte.
    message.PutByte(form);
    return message.Take();
}

std::vector<uint8_t> WritePartyName(const std::string& name, uint8_t mode) {
    CMessageWriter message(SERVER_PARTY);
    message.PutByte(4).PutText(name).PutByte(mode);
    return message.Take();
}

std::vector<uint8_t> WritePartyMember(uint8_t form, const CPartyMemberOnField& member) {
    CMessageWriter message(SERVER_PARTY);
    // Made for forms 5 (add or update) and 7 (update only). The fixed 3 is the detail form, which
    // tells GetMember to expect a byte and words at the end.
    message.PutByte(form).PutText(member.name).PutByte(member.kind).PutByte(3);
    message.PutDword(member.resourceId - PARTY_VALUE_BASE).PutByte(member.level);
    // The gauge arrives as m_byte; the position and the closing 0 fill the words.
    message.PutByte(member.gauge).PutWord(member.x).PutWord(member.y).PutWord(0);
    return message.Take();
}
