/*
 * Turns rows of text into a packed table and sends it to a client that asks for it by name. Rows
 * are laid out as bytes first, then compressed, while ready-made bytes enter at the compression
 * step. An empty zlib vector marks a table that could not be packed, and such a table is not
 * served.
 */
#include "tools/qmserver/server_tables.h"

#include <zlib.h>

#include "net/handlers/meta_tables.h"
#include "net/packet_reader.h"
#include "tools/qmserver/server_hall.h"

namespace {

constexpr uint8_t kTablesSub = 2;

void PutU16(std::vector<uint8_t>& out, size_t value) {
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

void PutCell(std::vector<uint8_t>& out, const std::string& cell) {
    PutU16(out, cell.size());
    out.insert(out.end(), cell.begin(), cell.end());
}

}  // namespace

std::vector<uint8_t> ServerTableRows(const std::vector<std::vector<std::string>>& rows) {
    std::vector<uint8_t> out;
    PutU16(out, rows.size());
    for (const std::vector<std::string>& cells : rows) {
        // The length goes out as one byte, so the first cell is cut to 255 bytes.
        const std::string first = cells.empty() ? std::string() : cells[0].substr(0, 255);
        out.push_back(uint8_t(first.size()));
        out.insert(out.end(), first.begin(), first.end());
        // Counts the cells after the first plus the empty last one: {"7", "a", "b"} gives 3, and
        // an empty row gives 1.
        PutU16(out, cells.empty() ? 1 : cells.size());
        for (size_t c = 1; c < cells.size(); ++c) PutCell(out, cells[c]);
        PutCell(out, "");
    }
    return out;
}

CServerTable PackServerTable(const std::vector<std::vector<std::string>>& rows) {
    return PackServerBytes(ServerTableRows(rows));
}

CServerTable PackServerBytes(const std::vector<uint8_t>& bytes) {
    CServerTable table;
    // Goes into compress as the buffer's capacity and comes back as the packed length.
    uLongf size = compressBound(uLong(bytes.size()));
    table.zlib.resize(size);
    if (compress(table.zlib.data(), &size, bytes.data(), uLong(bytes.size())) != Z_OK || size > 65535) {
        table.zlib.clear();
        return table;
    }
    table.zlib.resize(size);
    // The CRC covers the unpacked bytes, not the compressed ones.
    table.crc = uint32_t(crc32(0, bytes.data(), uInt(bytes.size())));
    return table;
}

CHallFeature::Taken ServeServerTable(CServerHall& hall, CHallClient& c, CPacketReader& body,
                                     const std::string& name, const CServerTable& table) {
    if (body.GetByte() != kTablesSub || body.GetByte() != 1) return CHallFeature::Taken::No;
    const std::string asked = body.GetString();
    if (body.Failed()) return CHallFeature::Taken::CutShort;
    if (asked != name || table.zlib.empty()) return CHallFeature::Taken::No;
    hall.LogRequest(c, "15/2", "sends " + asked);
    hall.Send(c, WriteMetaTable(asked, table.zlib));
    return CHallFeature::Taken::Yes;
}
