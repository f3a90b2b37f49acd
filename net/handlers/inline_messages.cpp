/*
 * Handles the short server messages that need little or no parsing of their own, and builds
 * several of the same messages in the server's form. A handler that takes fields reads them all,
 * stops if the reader failed, and only then acts: it posts or hands a record to the game world,
 * answers through the session, or passes a web address on. Posted records are given away with
 * std::move, so they are filled in first. The id register is shared by the two object handlers,
 * which take an id out of it when its object leaves or moves into a field slot.
 */
#include "net/handlers/inline_messages.h"

#include <cstdlib>
#include <ctime>
#include <memory>

#include "core/util.h"
#include "data/char_resource_mgr.h"
#include "data/game_hooks.h"
#include "net/connection.h"
#include "net/game_session.h"
#include "net/handlers/handler_rules.h"
#include "net/handlers/login_records.h"
#include "net/handlers/map_records.h"
#include "net/handlers/server_windows.h"
#include "net/packet_reader.h"
#include "net/packet_writer.h"
#include "platform/url.h"

namespace {

// A text of length count (read before it), whole.
std::string GetCountedText(CPacketReader& body, size_t count) {
    std::string text;
    // The bytes left are checked before anything is allocated: a count of 500 with 20 bytes left
    // gives an empty text.
    if (!body.Failed() && body.Remaining() >= count)
        text.assign(reinterpret_cast<const char*>(body.Current()), count);
    // The skip runs even when no text was taken, because going past the end fails the reader and
    // so makes Parsed drop the message.
    body.Skip(count);
    return text;
}

// Only web-page addresses are handed on; anything else counts as none.
std::string WebAddressOrNone(std::string address) {
    return plat::IsWebAddress(address) ? address : std::string();
}

}  // namespace

void HandlePlayerPosition(CGameSession&, uint8_t, CPacketReader& body) {
    auto record = std::make_unique<CPlayerPositionMsg>();
    record->m_tileX = body.GetWord();
    record->m_tileY = body.GetWord();
    if (body.Failed()) return;
    GameWorld().PostCharRecord(std::move(record), 0);
    RearmConnection();
}

void HandleTimeEcho(CGameSession& session, uint8_t, CPacketReader& body) {
    const uint32_t value = body.GetDword();
    if (body.Failed()) return;
    session.SendTimeEcho(value);
    RearmConnection();
}

void HandleRequest118(CGameSession& session, uint8_t, CPacketReader&) {
    // Seeds only while the session's counter is 0. Time counts in whole seconds, so seeding on
    // each request would restart the same random sequence for requests within one second.
    if (session.m_randomSeedings == 0) {
        std::srand(unsigned(std::time(nullptr)));
        ++session.m_randomSeedings;
    }
    session.SendRequest118();
}

std::optional<CWebMessage> ParseWebMessage(CPacketReader& body) {
    CWebMessage message;
    message.m_sub = body.GetByte();
    switch (message.m_sub) {
        case 1:
            // The length is an argument, so it is read before GetCountedText looks at the bytes
            // left.
            message.m_address = GetCountedText(body, body.GetWord());
            message.m_text = GetCountedText(body, body.GetWord());
            break;
        case 2:
            // This form has a one-byte length, so its address is at most 255 bytes; the other
            // forms use a word.
            message.m_address = GetCountedText(body, body.GetByte());
            break;
        case 3:
            message.m_address = GetCountedText(body, body.GetWord());
            break;
        // An unknown sub-code still parses, with both texts empty, and HandleWebMessage then does
        // nothing with it.
        default:
            break;
    }
    return Parsed(body, std::move(message));
}

std::vector<uint8_t> WriteNewAccountPage(const std::string& address) {
    return CMessageWriter(SERVER_WEB_PAGE).PutByte(2).PutText(address).Take();
}

void HandleWebMessage(CGameSession& session, uint8_t, CPacketReader& body) {
    if (!IsServerConnected()) return;
    std::optional<CWebMessage> message = ParseWebMessage(body);
    if (!message) return;
    switch (message->m_sub) {
        case 1:
            // The box shows whatever the answer; only a web address is opened.
            AskToOpenPage(message->m_text.c_str(), WebAddressOrNone(message->m_address).c_str());
            break;
        case 2: {
            // A refused address becomes an empty text that is still copied, whereas sub-code 3
            // stops on one and posts nothing.
            const std::string page = WebAddressOrNone(message->m_address);
            CopyDbcsPrefix(page.c_str(), sizeof(session.m_newAccountPage) - 1, session.m_newAccountPage);
            break;
        }
        case 3: {
            std::string page = WebAddressOrNone(message->m_address);
            if (page.empty()) break;
            auto record = std::make_unique<COpenWebPageMsg>();
            record->m_address = std::move(page);
            PostToGameScene(std::move(record));
            break;
        }
        default:
            break;
    }
}

void HandleFieldValue(CGameSession&, uint8_t, CPacketReader& body) {
    const uint16_t value = body.GetWord();
    if (body.Failed()) return;
    IGameWorldHooks& world = GameWorld();
    // Without a map the value is dropped, not kept for a later one.
    if (world.HasMap()) world.SetFieldValue(value);
}

void HandleGameOver(CGameSession&, uint8_t, CPacketReader& body) {
    auto record = std::make_unique<CGameOverMsg>();
    record->m_value = body.GetByte();
    if (body.Failed()) return;
    GameWorld().PostCharRecord(std::move(record), 0);
}

void HandlePlayerFlag(CGameSession&, uint8_t, CPacketReader& body) {
    auto record = std::make_unique<CPlayerFlagMsg>();
    // Any nonzero byte counts as set: 5 on the wire is stored as 1.
    record->m_flag = body.GetByte() != 0 ? 1 : 0;
    if (body.Failed()) return;
    GameWorld().PostCharRecord(std::move(record), 0);
}

// The register's kind of an id decides who lets the object go: a character
// (kinds 0-3) leaves the character manager; a map object (6), an area marker
// (9) or a server object (10) leaves the map, which takes them only while it
// holds a loaded map. The id leaves the register either way.
void HandleObjectLeaves(CGameSession&, uint8_t, CPacketReader& body) {
    const uint32_t id = body.GetDword();
    if (body.Failed()) return;
    // An id that is not registered, or a missing manager, leaves nothing to remove, but the
    // connection is still rearmed below.
    const CIdFlag* entry = g_pCharResourceMgr ? g_pCharResourceMgr->FindIdFlag(id) : nullptr;
    if (entry) {
        IGameWorldHooks& world = GameWorld();
        const uint8_t kind = entry->m_flag;
        if (kind <= ID_KIND_LAST_CHAR) {
            CObjectGoneMsg record;
            record.Set(id);
            world.HandleCharRecord(record);
        } else if (world.HasMapData()) {
            // Stays null for a kind with no receiver here, such as 7; the id then only leaves the
            // register.
            std::unique_ptr<CMapIdMsg> record;
            if (kind == ID_KIND_MAP_OBJECT)
                record = std::make_unique<CObjectGoneMsg>();
            else if (kind == ID_KIND_AREA_MARKER)
                record = std::make_unique<CAreaMarkerGoneMsg>();
            else if (kind == ID_KIND_SERVER_OBJECT)
                record = std::make_unique<CServerObjectGoneMsg>();
            if (record) {
                record->Set(id);
                world.HandleMapMessage(*record);
            }
        }
        // Comes after the receivers have run, so the id is still registered while they handle the
        // record.
        g_pCharResourceMgr->RemoveIdFlag(id);
    }
    RearmConnection();
}

void HandleMapObjectMoves(CGameSession&, uint8_t, CPacketReader& body) {
    const uint32_t id = body.GetDword();
    const uint16_t x = body.GetWord();
    const uint16_t y = body.GetWord();
    if (body.Failed()) return;
    // Here the id leaves the register before the map gets the record, the reverse of
    // HandleObjectLeaves, and whatever its kind.
    if (g_pCharResourceMgr) g_pCharResourceMgr->RemoveIdFlag(id);
    CObjectToFieldMsg record;
    record.Set(id, x, y);
    GameWorld().HandleMapMessage(record);
}

std::vector<uint8_t> WritePlayerPosition(uint16_t tileX, uint16_t tileY) {
    return CMessageWriter(SERVER_PLAYER_POSITION).PutWord(tileX).PutWord(tileY).Take();
}

std::vector<uint8_t> WriteObjectLeaves(uint32_t objectId) {
    return CMessageWriter(SERVER_OBJECT_LEAVES).PutDword(objectId).Take();
}

// The fields go out in the order HandleMapObjectMoves reads them: the id, then x, then y.
std::vector<uint8_t> WriteMapObjectMoves(uint32_t objectId, uint16_t x, uint16_t y) {
    return CMessageWriter(SERVER_MAP_OBJECT_MOVES).PutDword(objectId).PutWord(x).PutWord(y).Take();
}

std::vector<uint8_t> WriteTimeEcho(uint32_t value) {
    return CMessageWriter(SERVER_TIME_ECHO).PutDword(value).Take();
}

std::vector<uint8_t> WriteRequest118() {
    return CMessageWriter(SERVER_REQUEST_118).Take();
}
