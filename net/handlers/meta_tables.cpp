/*
 * Keeps the table cache in step with the server. A list message is compared entry by entry with
 * the cache, and a wanted table that is absent or differs is requested through the session; a
 * message with one table is stored. The writers produce both forms in the field order the handler
 * reads. The premium requests go out through one shared adapter.
 */
#include "net/handlers/meta_tables.h"

#include <string>

#include "data/meta_cache.h"
#include "data/premium_item_mgr.h"
#include "net/connection.h"
#include "net/game_session.h"
#include "net/packet_reader.h"
#include "net/packet_writer.h"

IPremiumRequests& SessionPremiumRequests() {
    struct SessionRequests : IPremiumRequests {
        void SendListRequest() override { GameSession().SendPremiumListRequest(); }
        void SendTake(uint32_t first, uint32_t second) override {
            GameSession().SendPremiumItemTake(first, second);
        }
    };
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static SessionRequests requests;
    return requests;
}

void HandleMetaTables(CGameSession& session, uint8_t, CPacketReader& body) {
    if (!IsServerConnected() || !g_pMetaCache) return;
    CMetaCache& cache = *g_pMetaCache;
    switch (body.GetByte()) {
        case 0: {
            body.Skip(1);
            uint16_t count = body.GetWord();
            for (uint32_t n = 0; n < count; ++n) {
                std::string name = body.GetString();
                uint32_t crc = body.GetDword();
                // Tested after both reads, so half an entry never leads to a request.
                if (body.Failed()) break;
                CMetaRecord* record = cache.FindTableByName(name);
                // Must come before the comparison below, which reads the CRC through GetCrc.
                if (record) record->UpdateCrc();
                if (cache.IsWantedTable(name) && (!record || record->GetCrc() != crc))
                    session.RequestMetaTable(name.c_str());
            }
            break;
        }
        case 1: {
            body.Skip(1);
            std::string name = body.GetString();
            body.Skip(4);
            uint16_t length = body.GetWord();
            // StoreTable gets a bare pointer into the body, so the length is first checked against
            // the bytes left.
            if (body.Failed() || body.Remaining() < length) break;
            cache.StoreTable(name, length, body.Current());
            break;
        }
        default:
            break;
    }
}

std::vector<uint8_t> WriteMetaTableList(const std::vector<std::pair<std::string, uint32_t>>& tables) {
    CMessageWriter writer(SERVER_META_TABLES);
    writer.PutByte(0).PutByte(0).PutWord(uint16_t(tables.size()));
    for (const auto& [name, crc] : tables) writer.PutText(name).PutDword(crc);
    return writer.Take();
}

std::vector<uint8_t> WriteMetaTable(const std::string& name, const std::vector<uint8_t>& zlibBytes) {
    CMessageWriter writer(SERVER_META_TABLES);
    writer.PutByte(1).PutByte(0).PutText(name).PutDword(0).PutWord(uint16_t(zlibBytes.size()));
    writer.PutBytes(zlibBytes.data(), zlibBytes.size());
    return writer.Take();
}
