/*
 * Turns server messages into fixed-size records for the map and the game scene, and builds the
 * same messages as bytes for the sending side. HandleSceneMessage picks a parser by code; the
 * parser reads the fields in wire order and lets the record go on only if the body did not run
 * short. Map records are locals handed to GameWorld() by reference during the call, while scene
 * records are allocated on the heap and given away to PostToGameScene. The Write functions repeat
 * the layouts read above them, so a change to a parser needs the same change in its writer.
 */
#include "net/handlers/scene_messages.h"

#include <algorithm>
#include <memory>

#include "core/config.h"
#include "core/main_mgr.h"
#include "data/game_hooks.h"
#include "net/connection.h"
#include "net/handlers/handler_rules.h"
#include "net/handlers/list_fields.h"
#include "net/handlers/map_records.h"
#include "net/handlers/scene_records.h"
#include "net/handlers/server_windows.h"
#include "net/packet_reader.h"
#include "net/packet_writer.h"

namespace {

// Entries beyond a record's capacity are read past into this.
struct Spare {
    // These sizes must equal those of the fields they stand in for, in CNameListMsg and in
    // CSceneListMsg (51 and 15 in both). In "kept ? field : spare" both sides then have one array
    // type; with different sizes they would decay to plain pointers and GetString would no longer
    // see the size.
    char name[CNameListMsg::NAME_SIZE];
    char second[CNameListMsg::SECOND_SIZE];
};

// Forms 0 and 1: a zone marker for the map, and its removal.
void ZoneMarker(uint8_t form, CPacketReader& body) {
    // Both forms start with the id, and the removal (form 1) carries nothing after it.
    const uint32_t id = body.GetDword();
    if (form == 1) {
        CZoneMarkerGoneMsg gone;
        gone.Set(id);
        if (!body.Failed()) GameWorld().HandleMapMessage(gone);
        return;
    }
    // The style byte is read only when the version has it on the wire. With version 250 the style
    // is 200 and the corners follow the id directly; reading a byte there would shift all four
    // corners by one.
    const bool withStyle = g_config.m_clientVersion >= ZONE_BYTE_VERSION;
    const uint8_t style = withStyle ? body.GetByte() : ZONE_BYTE_DEFAULT;
    const int32_t x1 = body.GetWord();
    const int32_t y1 = body.GetWord();
    const int32_t x2 = body.GetWord();
    const int32_t y2 = body.GetWord();
    if (body.Failed()) return;
    CZoneMarkerMsg marker;
    marker.Set(id, x1, y1, x2, y2, style);
    GameWorld().HandleMapMessage(marker);
}

void Weather(CPacketReader& body) {
    // Each value is read in its own statement, because C++ does not fix the order in which call
    // arguments are evaluated.
    const uint8_t kind = body.GetByte();
    const uint8_t strength = body.GetByte();
    if (body.Failed()) return;
    CWeatherMsg weather;
    weather.Set(kind, strength);
    GameWorld().HandleMapMessage(weather);
}

void TimeOfDay(CPacketReader& body) {
    const uint8_t a = body.GetByte();
    const uint8_t b = body.GetByte();
    const uint8_t c = body.GetByte();
    if (body.Failed()) return;
    CTimeOfDayMsg time;
    time.Set(a, b, c);
    GameWorld().HandleMapMessage(time);
    // Reached only after a whole time message; a short one has already returned and does not
    // rearm.
    RearmConnection();
}

// Forms 0 and 1 are finished by ZoneMarker, and an unknown form returns with nothing posted. The
// others leave their record for the shared check at the end.
void SceneForms(CPacketReader& body) {
    const uint8_t form = body.GetByte();
    std::unique_ptr<CMsgPayload> record;
    switch (form) {
        case 0:
        case 1:
            ZoneMarker(form, body);
            return;
        case 2: {
            auto ids = std::make_unique<CIdListMsg>();
            ids->m_a = body.GetDword();
            const uint8_t count = body.GetByte();
            // All the ids sent are read, even those that do not fit, because the byte list comes
            // right after them. With a count of 40, 40 ids are read, the first 32 are stored,
            // m_count becomes 32, and the next read finds the byte list's count.
            for (uint8_t n = 0; n < count; ++n) {
                const uint32_t id = body.GetDword();
                if (n < CIdListMsg::MAX_IDS) ids->m_ids[n] = id;
            }
            ids->m_count = std::min<uint32_t>(count, CIdListMsg::MAX_IDS);
            const uint8_t bytes = body.GetByte();
            // The same rule with room for 16: the surplus is read and dropped.
            for (uint8_t n = 0; n < bytes; ++n) {
                const uint8_t b = body.GetByte();
                if (n < CIdListMsg::MAX_BYTES) ids->m_bytes[n] = b;
            }
            ids->m_byteCount = std::min(bytes, CIdListMsg::MAX_BYTES);
            record = std::move(ids);
            break;
        }
        case 3:
            // A signal is told by its id alone: nothing is read and m_value stays 0. Form 6 works
            // the same way.
            record = std::make_unique<CSceneByteMsg>(MSG_SCENE_SIGNAL_99);
            break;
        case 4: {
            auto pair = std::make_unique<CScenePairMsg>();
            // Taken out first so that the dword is surely read before the byte; as two arguments
            // of Set they could be read in either order.
            const uint32_t a = body.GetDword();
            pair->Set(a, body.GetByte());
            record = std::move(pair);
            break;
        }
        case 5: {
            auto byte = std::make_unique<CSceneByteMsg>(MSG_SCENE_BYTE);
            byte->Set(body.GetByte());
            record = std::move(byte);
            break;
        }
        case 6:
            record = std::make_unique<CSceneByteMsg>(MSG_SCENE_SIGNAL_96);
            break;
        default:
            return;
    }
    // One check covers all the forms. A record that is not posted is freed with its pointer.
    if (!body.Failed()) PostToGameScene(std::move(record));
}

// An entry is a type byte and then what the type calls for: 0 a name, 1 a name and a second text,
// any other value nothing more. Fields that were not sent keep the zeros the record was made with.
void NameList(CPacketReader& body) {
    auto record = std::make_unique<CNameListMsg>();
    record->m_a = body.GetByte();
    const uint8_t count = body.GetByte();
    record->m_count = std::min(count, CNameListMsg::MAX_NAMES);
    Spare spare;
    // With a count of 120, entries 100 to 119 go to the spare and m_count is 100. They are still
    // part of the message: if it breaks off at entry 110, the whole list is dropped.
    for (uint8_t n = 0; n < count && !body.Failed(); ++n) {
        const bool kept = n < CNameListMsg::MAX_NAMES;
        const uint8_t type = body.GetByte();
        if (kept) record->m_bytes[n] = type;
        if (type == 0 || type == 1) body.GetString(kept ? record->m_names[n] : spare.name);
        if (type == 1) body.GetString(kept ? record->m_seconds[n] : spare.second);
    }
    if (!body.Failed()) PostToGameScene(std::move(record));
}

void SceneNotice(CPacketReader& body) {
    std::unique_ptr<CMsgPayload> record;
    if (g_config.m_clientVersion >= NOTICE_TWO_TEXTS_VERSION) {
        auto notice = std::make_unique<CNoticeMsg>();
        notice->m_a = body.GetByte();
        // The field has 256 bytes with its closing 0, so a kept text has at most 255 and its
        // length still fits in a byte.
        notice->m_length1 = uint8_t(body.GetString(notice->m_text1));
        notice->m_length2 = uint8_t(body.GetString(notice->m_text2));
        record = std::move(notice);
    } else {
        auto notice = std::make_unique<COldNoticeMsg>();
        // The older layout has the leading byte too, but its record has no field for it. It must
        // be read all the same, or the text would start one byte early.
        body.GetByte();
        notice->m_length = uint8_t(body.GetString(notice->m_text));
        record = std::move(notice);
    }
    if (!body.Failed()) PostToGameScene(std::move(record));
}

void SixValues(CPacketReader& body) {
    auto record = std::make_unique<CSixValuesMsg>();
    for (uint32_t& v : record->m_values) v = body.GetDword();
    if (!body.Failed()) PostToGameScene(std::move(record));
}

// Layout by type: 1 is name, second text, dword and two bytes; 0 is name and two bytes; any other
// type is the type byte alone. Kept entries of such other types are still stored, with empty
// fields.
std::unique_ptr<CMsgPayload> ParseSceneList(CPacketReader& body) {
    auto record = std::make_unique<CSceneListMsg>();
    const uint8_t count = body.GetByte();
    record->m_count = std::min(count, CSceneListMsg::MAX_ENTRIES);
    Spare spare;
    for (uint8_t n = 0; n < count && !body.Failed(); ++n) {
        const bool kept = n < CSceneListMsg::MAX_ENTRIES;
        // Only keeps the index within the arrays. Entry 0 is not overwritten by a surplus entry:
        // its texts go to the spare, and the loop continues before the other fields are stored.
        const size_t k = kept ? n : 0;
        const uint8_t type = body.GetByte();
        uint32_t value = 0;
        uint8_t b1 = 0, b2 = 0;
        if (type == 1) {
            body.GetString(kept ? record->m_names[k] : spare.name);
            body.GetString(kept ? record->m_seconds[k] : spare.second);
            value = body.GetDword();
        } else if (type == 0) {
            body.GetString(kept ? record->m_names[k] : spare.name);
        }
        if (type <= 1) {
            b1 = body.GetByte();
            b2 = body.GetByte();
        }
        if (!kept) continue;
        record->m_types[k] = type;
        record->m_values[k] = value;
        record->m_bytes1[k] = b1;
        record->m_bytes2[k] = b2;
    }
    return IfWhole(body, std::move(record));
}

std::unique_ptr<CMsgPayload> ParseSceneTextList(CPacketReader& body) {
    auto record = std::make_unique<CSceneTextListMsg>();
    const uint8_t count = body.GetByte();
    record->m_count = std::min(count, CSceneTextListMsg::MAX_ENTRIES);
    // This record's texts are 65 bytes long, so the shared Spare does not fit and a buffer of the
    // same type is needed.
    char spare[CSceneTextListMsg::TEXT_SIZE];
    for (uint8_t n = 0; n < count && !body.Failed(); ++n) {
        const bool kept = n < CSceneTextListMsg::MAX_ENTRIES;
        const uint8_t b = body.GetByte();
        body.GetString(kept ? record->m_texts[n] : spare);
        if (kept) record->m_bytes[n] = b;
    }
    return IfWhole(body, std::move(record));
}

void SceneLists(CPacketReader& body) {
    // Nothing is read without the scene.
    if (!g_pMainMgr || !g_pMainMgr->FindChildByKind(0)) return;
    // Each form makes its record through IfWhole, so the test at the end is for a null record and
    // not for a failed body.
    const uint8_t form = body.GetByte();
    std::unique_ptr<CMsgPayload> record;
    switch (form) {
        case 0:
            record = ParseSceneList(body);
            break;
        case 1:
            record = ParseSceneTextList(body);
            break;
        case 2:
        case 3: {
            // Forms 2 and 3 have the same layout and differ only in the record's id: 107 for form
            // 2, 108 for form 3.
            auto entry =
                std::make_unique<CSceneEntryMsg>(form == 2 ? MSG_SCENE_ENTRY_107 : MSG_SCENE_ENTRY_108);
            body.GetString(entry->m_text1);
            body.GetString(entry->m_text2);
            entry->m_value = body.GetDword();
            entry->m_byte = body.GetByte();
            record = IfWhole(body, std::move(entry));
            break;
        }
        case 4:
        case 5:
        case 7:
        case 8: {
            // Indexed by form - 4: form 4 gives 109, 5 gives 110, 7 gives 112 and 8 gives 113. The
            // 0 fills the place of form 6, which has its own case and does not come here.
            static constexpr uint32_t kIds[] = {MSG_SCENE_TEXT, MSG_SCENE_BYTE_TEXT, 0, MSG_SCENE_TEXT_BYTE,
                                                MSG_SCENE_TWO_TEXTS};
            auto text = std::make_unique<CSceneTextMsg>(kIds[form - 4]);
            // The byte's place depends on the form: before the text in 5, after the texts in 7 and
            // 8. Form 4 has none and leaves m_byte at 0.
            if (form == 5) text->m_byte = body.GetByte();
            body.GetString(text->m_text1);
            if (form == 8) body.GetString(text->m_text2);
            if (form == 7 || form == 8) text->m_byte = body.GetByte();
            record = IfWhole(body, std::move(text));
            break;
        }
        case 6: {
            auto byte = std::make_unique<CSceneByteMsg>(MSG_SCENE_BYTE_111);
            byte->Set(body.GetByte());
            record = IfWhole(body, std::move(byte));
            break;
        }
        default:
            return;
    }
    if (record) PostToGameScene(std::move(record));
}

}  // namespace

// The connection is tested before anything is read, so the body is left untouched while it is
// closed. Unknown codes are ignored.
void HandleSceneMessage(CGameSession&, uint8_t code, CPacketReader& body) {
    if (!IsServerConnected()) return;
    switch (code) {
        case SERVER_SCENE_FORMS:
            SceneForms(body);
            break;
        case SERVER_NAME_LIST:
            NameList(body);
            break;
        case SERVER_SCENE_NOTICE:
            SceneNotice(body);
            break;
        case SERVER_SIX_VALUES:
            SixValues(body);
            break;
        case SERVER_SCENE_LISTS:
            SceneLists(body);
            break;
        case SERVER_MAP_WEATHER:
            Weather(body);
            break;
        case SERVER_MAP_TIME:
            TimeOfDay(body);
            break;
        default:
            break;
    }
}

// Read back by ParseSceneList, which keeps the first 100 entries.
std::vector<uint8_t> WriteMessengerBuddies(const std::vector<MessengerListEntry>& entries) {
    CMessageWriter m(SERVER_SCENE_LISTS);
    m.PutByte(0).PutByte(uint8_t(entries.size()));
    for (const MessengerListEntry& e : entries) {
        m.PutByte(e.state).PutText(e.memberName);
        // Only an online entry carries these two. For state 0 the reader goes from the member name
        // straight to the two bytes, so anything written between them would be taken for the
        // group.
        if (e.state == 1) m.PutText(e.charName).PutDword(e.resourceId);
        m.PutByte(e.group).PutByte(e.listFlag);
    }
    return m.Take();
}

// Read back by ParseSceneTextList, which keeps the first 10 groups and has room for 64 bytes of
// each name.
std::vector<uint8_t> WriteMessengerGroups(const std::vector<std::pair<uint8_t, std::string>>& groups) {
    CMessageWriter m(SERVER_SCENE_LISTS);
    m.PutByte(1).PutByte(uint8_t(groups.size()));
    for (const auto& [id, name] : groups) m.PutByte(id).PutText(name);
    return m.Take();
}

// The form goes out as given and alone tells a request (2) from an added buddy (3), since the
// fields are the same.
std::vector<uint8_t> WriteMessengerEntry(uint8_t form, const std::string& charName,
                                         const std::string& memberName, uint32_t resourceId, uint8_t group) {
    CMessageWriter m(SERVER_SCENE_LISTS);
    m.PutByte(form).PutText(charName).PutText(memberName).PutDword(resourceId).PutByte(group);
    return m.Take();
}

// The conditions put the byte where SceneLists expects it. Form 5 gives form, byte, text1; form 8
// gives form, text1, text2, byte; form 6 gives form and byte, and its texts are ignored.
std::vector<uint8_t> WriteMessengerChange(uint8_t form, uint8_t byte, const std::string& text1,
                                          const std::string& text2) {
    CMessageWriter m(SERVER_SCENE_LISTS);
    m.PutByte(form);
    if (form == 5 || form == 6) m.PutByte(byte);
    if (form != 6) m.PutText(text1);
    if (form == 8) m.PutText(text2);
    if (form == 7 || form == 8) m.PutByte(byte);
    return m.Take();
}

// Both counts are written even when a list is empty, because the reader takes them
// unconditionally. It keeps at most 32 ids and 16 values.
std::vector<uint8_t> WriteEventProposal(uint32_t eventId, const std::vector<uint32_t>& readyIds,
                                        const std::vector<uint8_t>& values) {
    CMessageWriter m(SERVER_SCENE_FORMS);
    m.PutByte(2).PutDword(eventId).PutByte(uint8_t(readyIds.size()));
    for (uint32_t id : readyIds) m.PutDword(id);
    m.PutByte(uint8_t(values.size()));
    for (uint8_t v : values) m.PutByte(v);
    return m.Take();
}

std::vector<uint8_t> WriteEventPanelClose() {
    return CMessageWriter(SERVER_SCENE_FORMS).PutByte(3).Take();
}

// The id goes before the answer, the order in which form 4 is read.
std::vector<uint8_t> WriteEventAnswer(uint32_t charId, uint8_t answer) {
    return CMessageWriter(SERVER_SCENE_FORMS).PutByte(4).PutDword(charId).PutByte(answer).Take();
}

std::vector<uint8_t> WriteEventHighlight(uint8_t flag) {
    return CMessageWriter(SERVER_SCENE_FORMS).PutByte(5).PutByte(flag).Take();
}

// Every entry goes out as type 1, so the second text is written even when it is empty; the reader
// expects it for that type.
std::vector<uint8_t> WriteNameList(uint8_t a, const std::vector<std::pair<std::string, std::string>>& names) {
    CMessageWriter m(SERVER_NAME_LIST);
    m.PutByte(a).PutByte(uint8_t(names.size()));
    for (const auto& [name, second] : names) {
        m.PutByte(1).PutText(name).PutText(second);
    }
    return m.Take();
}
