// The server's own tables as message 24 delivers them: rows of text cells in
// their binary form, packed with zlib, with the CRC-32 the table list names.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/qmserver/hall_feature.h"

class CPacketReader;
class CServerHall;

struct CServerTable {
    std::vector<uint8_t> zlib;  // empty when the rows do not fit a message
    uint32_t crc = 0;
};

// [u16 row count], then per row [u8 length][the first cell], [u16 n], the
// further cells as [u16 length][bytes] and an empty last one, which the
// reader drops.
std::vector<uint8_t> ServerTableRows(const std::vector<std::vector<std::string>>& rows);
// The rows packed; nothing when the packed table is over 65,535 bytes.
CServerTable PackServerTable(const std::vector<std::vector<std::string>>& rows);
// A table's bytes as they are (a text table of quoted names), packed the same way.
CServerTable PackServerBytes(const std::vector<uint8_t>& bytes);
// Request 15 [2][1][name]: a request for this table is logged and answered
// with it (message 24, form 1); Taken::No for any other request.
CHallFeature::Taken ServeServerTable(CServerHall& hall, CHallClient& c, CPacketReader& body,
                                     const std::string& name, const CServerTable& table);
