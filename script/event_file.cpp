/*
 * Reads an event file's bytes into nested records of functions, commands and parameters, and
 * writes such records back in the same layout. Reader goes through the source once, each level
 * testing its count before it makes room and hands the records to the level below. The first
 * failure fills the error and travels up as false, ending the read. One memory budget covers the
 * whole file. WriteEventFile mirrors the payload switch of Reader::Param, so a change to a payload
 * has to be made in both.
 */
#include "script/event_file.h"

#include <algorithm>
#include <cstring>

#include "core/byte_source.h"

namespace {

// Ties a file's command code to the kind that MakeEventCommand takes. The two tables differ: code
// 300 is kind 31 in a visual event and kind 38 in a field script. The search takes the first
// match, so the order of rows matters only if a code is listed twice.
struct CodeKind {
    uint16_t code;
    uint8_t kind;
};

// Visual events: 0-6 flow, 200-203 view, 300-306 screen, 400-414 talk,
// 500-510 characters, 600-604 event objects, 800-805 sound, 900-906 created
// objects, 1000-1002 map, 1100 movie.
constexpr CodeKind kVisualCodes[] = {
    {0, 0},     {1, 1},     {2, 2},     {3, 3},    {4, 4},    {5, 5},    {6, 7},    {200, 27}, {201, 28},
    {202, 29},  {203, 30},  {300, 31},  {301, 32}, {302, 33}, {303, 34}, {304, 35}, {305, 36}, {306, 37},
    {400, 8},   {401, 9},   {402, 10},  {403, 11}, {404, 12}, {405, 13}, {406, 14}, {407, 18}, {408, 16},
    {409, 17},  {410, 15},  {411, 19},  {412, 20}, {413, 21}, {414, 23}, {500, 38}, {501, 39}, {502, 41},
    {503, 42},  {504, 43},  {505, 44},  {506, 45}, {507, 47}, {508, 48}, {509, 49}, {510, 50}, {600, 52},
    {601, 53},  {602, 54},  {603, 55},  {604, 56}, {800, 60}, {801, 61}, {802, 62}, {803, 63}, {804, 64},
    {805, 65},  {900, 66},  {901, 68},  {902, 69}, {903, 70}, {904, 67}, {905, 72}, {906, 71}, {1000, 73},
    {1001, 74}, {1002, 75}, {1100, 76},
};

// Field scripts: 0-8 flow, 300-311 characters, 400-404 event objects,
// 500-506 created objects, 600-602 view, 700-706 screen, 800-805 sound,
// 900-919 talk, 1000-1002 game windows. Codes 7, 100, 302, 303, 1100 and
// 1101 have no class.
constexpr CodeKind kFieldCodes[] = {
    {0, 0},    {1, 1},    {2, 2},     {3, 3},     {4, 4},     {5, 5},    {6, 6},    {8, 7},    {300, 38},
    {301, 39}, {304, 41}, {305, 42},  {306, 43},  {307, 44},  {308, 45}, {309, 46}, {310, 50}, {311, 51},
    {400, 52}, {401, 53}, {402, 54},  {403, 55},  {404, 56},  {500, 66}, {501, 68}, {502, 69}, {503, 70},
    {504, 67}, {505, 72}, {506, 71},  {600, 27},  {601, 28},  {602, 29}, {700, 31}, {701, 32}, {702, 33},
    {703, 34}, {704, 35}, {705, 36},  {706, 37},  {800, 60},  {801, 61}, {802, 62}, {803, 63}, {804, 64},
    {805, 65}, {900, 8},  {901, 9},   {902, 10},  {903, 11},  {904, 12}, {905, 13}, {906, 14}, {907, 18},
    {908, 16}, {909, 17}, {910, 15},  {911, 19},  {912, 20},  {913, 21}, {914, 22}, {915, 23}, {916, 24},
    {917, 25}, {919, 22}, {1000, 57}, {1001, 58}, {1002, 59},
};

// The fewest bytes of a function (name and command count) and of a command
// (code and parameter count).
constexpr uint64_t kMinFunction = EVENT_NAME_SIZE + 4;
// Two bytes of code and one of count, so 300 bytes can hold at most 100 commands.
constexpr uint64_t kMinCommand = 3;

// What each record costs against the file's budget.
constexpr uint64_t kFunctionCost = sizeof(EventFunctionData);
constexpr uint64_t kCommandCost = sizeof(EventCommandData) + EVENT_COMMAND_OBJECT_BYTES;
constexpr uint64_t kParamCost = 2 * sizeof(EventParam);

class Reader {
public:
    // The budget comes from the bytes still unread, so the source must stand at the file's start.
    // A 1000-byte file gets 4194304 + 64000 = 4258304.
    Reader(CByteSource& source, bool visual, EventFileError* error)
        : m_src(source),
          m_visual(visual),
          m_error(error),
          m_budget(EVENT_MEMORY_BASE + source.Remaining() * EVENT_MEMORY_PER_BYTE) {}

    // Takes count records of the cost from the budget; false when it is spent.
    bool Charge(uint64_t count, uint64_t cost) {
        // With 1000 left and a cost of 300, three records fit and leave 100, while four are
        // refused and take nothing. This test keeps the subtraction below from wrapping under
        // zero.
        if (count > m_budget / cost) return false;
        m_budget -= count * cost;
        return true;
    }

    // Returns false in every case, so a caller can report and leave in one statement; a null
    // m_error is allowed and drops the details.
    bool Fail(int row, const char* why) {
        if (m_error) {
            m_error->row = row;
            m_error->code = m_code;
            m_error->index = m_index;
            m_error->function = m_function;
            m_error->reason = why;
        }
        return false;
    }
    int FileRow() const { return m_visual ? 20 : 21; }

    bool File(EventFileData& out) {
        uint32_t count = 0;
        if (!m_src.ReadU8(out.flag) || !m_src.ReadU32(count)) return Fail(FileRow(), "the header ends early");
        // Both tests come before the resize, so a count that the remaining bytes can't back is
        // refused before memory is taken for it.
        if (!m_src.FitsCount(count, kMinFunction) || !Charge(count, kFunctionCost))
            return Fail(FileRow(), "more functions than the file holds");
        out.functions.resize(count);
        for (EventFunctionData& function : out.functions)
            if (!Function(function)) return false;
        return true;
    }

    bool Function(EventFunctionData& out) {
        char name[EVENT_NAME_SIZE + 1] = {};
        // Cleared first, so that an error in the name or the command count isn't pinned on the
        // previous function's last command.
        m_index = -1;
        m_code = 0;
        if (!m_src.ReadExact(name, EVENT_NAME_SIZE)) return Fail(FileRow(), "a function name ends early");
        out.name = name;  // cut at its zero, or after 64 bytes
        m_function = out.name;
        uint32_t count = 0;
        if (!m_src.ReadU32(count)) return Fail(FileRow(), "a command count ends early");
        if (!m_src.FitsCount(count, kMinCommand) || !Charge(count, kCommandCost))
            return Fail(FileRow(), "more commands than the file holds");
        out.commands.resize(count);
        for (uint32_t i = 0; i < count; ++i) {
            m_index = int32_t(i);
            if (!Command(out.commands[i])) return false;
        }
        return true;
    }

    bool Command(EventCommandData& out) {
        if (!m_src.ReadU16(out.code)) return Fail(15, "a command code ends early");
        // Stored before the table lookup so that the error carries the refused code.
        m_code = out.code;
        if (EventCommandKind(out.code, m_visual) < 0) return Fail(14, "a command code without a class");
        uint8_t count = 0;
        if (!m_src.ReadU8(count)) return Fail(15, "a parameter count ends early");
        // A parameter takes at least its type byte, hence 1; whether its payload is there shows
        // only in Param.
        if (!m_src.FitsCount(count, 1) || !Charge(count, kParamCost))
            return Fail(15, "more parameters than the file holds");
        out.params.resize(count);
        for (EventParam& param : out.params)
            if (!Param(param)) return false;
        return true;
    }

    // Both ends count as inside: 1048576 passes and 1048577 refuses the file.
    static bool PointInRange(int32_t v) { return v >= -EVENT_POINT_LIMIT && v <= EVENT_POINT_LIMIT; }

    // Expects a fresh record: only the fields of the type are written, and the others keep their
    // zeros. The text array is one byte longer than the longest payload, so it ends in a zero even
    // when all 64 bytes are used.
    bool Param(EventParam& p) {
        if (!m_src.ReadU8(p.type)) return Fail(15, "a parameter ends early");
        bool ok = true;
        switch (p.type) {
            case 0:
                ok = m_src.ReadExact(p.text, EVENT_TEXT_SIZE);
                break;
            case 10:
                ok = m_src.ReadExact(p.text, EVENT_SHORT_TEXT);
                break;
            case 1:
                ok = m_src.ReadU8(p.byteValue);
                break;
            case 4:
                if (!m_src.ReadI32(p.x) || !m_src.ReadI32(p.y)) return Fail(15, "a parameter ends early");
                if (!PointInRange(p.x) || !PointInRange(p.y))
                    return Fail(15, "a point beyond any map or screen");
                break;
            case 6:
                ok = m_src.ReadU16(p.tripleFirst) && m_src.ReadU16(p.tripleSecond) &&
                     m_src.ReadU8(p.tripleFlag);
                break;
            case 11:
                // Goes to the second value of the triple, where GetType6Param2 looks for types 6
                // and 11 alike.
                ok = m_src.ReadU16(p.tripleSecond);
                break;
            case 12:
                ok = m_src.ReadU32(p.longValue);
                break;
            default:
                // The 16-bit types; a type past 12 carries no payload: the
                // record keeps its type and empty fields, and the loader
                // reports it.
                if (IsEventShortParam(p.type)) ok = m_src.ReadU16(p.shortValue);
                break;
        }
        return ok || Fail(15, "a parameter ends early");
    }

private:
    CByteSource& m_src;
    bool m_visual;
    EventFileError* m_error;
    uint32_t m_code = 0;
    int32_t m_index = -1;
    std::string m_function;
    uint64_t m_budget;
};

}  // namespace

int EventCommandKind(uint16_t code, bool visual) {
    const CodeKind* begin = visual ? std::begin(kVisualCodes) : std::begin(kFieldCodes);
    const CodeKind* end = visual ? std::end(kVisualCodes) : std::end(kFieldCodes);
    const CodeKind* hit = std::find_if(begin, end, [code](const CodeKind& c) { return c.code == code; });
    return hit == end ? -1 : hit->kind;
}

// The result is emptied first and then filled in place, so after false it may hold the part read
// before the failure and should be dropped. The error is written only on failure, and bytes after
// the last function are left unread.
bool ReadEventFile(CByteSource& source, bool visual, EventFileData& out, EventFileError* error) {
    out = EventFileData{};
    Reader reader(source, visual, error);
    return reader.File(out);
}

namespace {

// The size must not pass EVENT_TEXT_SIZE, the length of the buffer. The text "abc" with size 30
// gives three letters and 27 zeros; a text of full length goes out without a closing zero, which
// the reader's longer buffer supplies.
void PutText(CByteWriter& out, const char* text, size_t size) {
    char field[EVENT_TEXT_SIZE] = {};
    std::memcpy(field, text, std::min(std::strlen(text), size));
    out.Bytes(field, size);
}

}  // namespace

// Codes and points are written as they are, so the caller has to keep to the codes of the file's
// kind and to EVENT_POINT_LIMIT if ReadEventFile is to accept the result.
void WriteEventFile(const EventFileData& file, CByteWriter& out) {
    out.U8(file.flag);
    out.U32(uint32_t(file.functions.size()));
    for (const EventFunctionData& function : file.functions) {
        PutText(out, function.name.c_str(), EVENT_NAME_SIZE);
        out.U32(uint32_t(function.commands.size()));
        for (const EventCommandData& command : function.commands) {
            out.U16(command.code);
            // The count byte and the loop below share the limit of 255. Of 300 parameters, 255 are
            // counted and written; a bare cast would store 44, and the reader would take the
            // remaining records for commands.
            out.U8(uint8_t(std::min<size_t>(command.params.size(), 255)));
            for (size_t i = 0; i < command.params.size() && i < 255; ++i) {
                const EventParam& p = command.params[i];
                out.U8(p.type);
                switch (p.type) {
                    case 0:
                        PutText(out, p.text, EVENT_TEXT_SIZE);
                        break;
                    case 10:
                        PutText(out, p.text, EVENT_SHORT_TEXT);
                        break;
                    case 1:
                        out.U8(p.byteValue);
                        break;
                    case 4:
                        out.I32(p.x);
                        out.I32(p.y);
                        break;
                    case 6:
                        out.U16(p.tripleFirst);
                        out.U16(p.tripleSecond);
                        out.U8(p.tripleFlag);
                        break;
                    case 11:
                        out.U16(p.tripleSecond);
                        break;
                    case 12:
                        out.U32(p.longValue);
                        break;
                    default:
                        if (IsEventShortParam(p.type)) out.U16(p.shortValue);
                        break;  // other types have no payload
                }
            }
        }
    }
}
