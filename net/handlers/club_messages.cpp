/*
 * Reads the club (67) and fortress (35) messages into records, and writes the club ones back into
 * the same layout. A handler takes the sub-code byte and passes the same reader to one function,
 * which reads the fields strictly in wire order. That function posts to a named window, the window
 * manager or the game scene only after the reader reports no failure, so a short message changes
 * nothing. Posting hands over ownership of the record, so whatever a second receiver needs is
 * copied out before the move. The writers repeat the readers' order and conditions, so a change to
 * one side needs the same change on the other.
 */
#include "net/handlers/club_messages.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/config.h"
#include "data/text_tables.h"
#include "net/connection.h"
#include "net/handlers/list_fields.h"
#include "net/handlers/server_windows.h"
#include "net/handlers/window_names.h"
#include "net/handlers/window_records.h"
#include "net/packet_reader.h"
#include "net/packet_writer.h"
#include "platform/codepage.h"

namespace {

// Bit of an entry's flags that announces one more dword right after them. Readers and writers must
// test it alike, or every later field of the entry shifts by four bytes.
constexpr uint32_t CLUB_VALUE_FLAG = 0x40;
// The smallest team entry of the team list: two empty names and the values.
constexpr size_t TEAM_ENTRY_MIN = 24;
// The smallest minimap mark: an empty name and the values.
constexpr size_t MARK_ENTRY_MIN = 8;

// [u16 length][length bytes], cut between characters to the field.
template <size_t N>
void GetLongText(CPacketReader& body, char (&field)[N]) {
    // Clearing the whole field first leaves an empty text when the read fails, and supplies the
    // ending zero after the copy below.
    std::memset(field, 0, N);
    const uint16_t length = body.GetWord();
    const uint8_t* bytes = body.Current();
    // The pointer is taken before Skip moves past the text, and nothing is read through it unless
    // Skip succeeds.
    if (!body.Skip(length)) return;
    const std::string_view text(reinterpret_cast<const char*>(bytes), length);
    // The text ends at its first zero byte if it has one. The search is bounded by the length
    // because the bytes in the message need no terminator.
    const std::string_view kept = text.substr(0, strnlen(text.data(), length));
    // N - 1 keeps the last byte zero. In a field of 1,024 bytes, a two-byte character starting at
    // byte 1,023 is left out whole, so 1,022 bytes are copied.
    std::memcpy(field, kept.data(), plat::DbcsPrefixLength(kept, N - 1));
}

// The window has to exist before the record is posted to it by name, and it is opened last, with
// its values already on the way. A first byte of 0 makes and opens nothing.
void ClubMake(CPacketReader& body) {
    auto record = std::make_unique<CClubMakeValuesMsg>();
    record->m_a = body.GetByte();
    // Version 190 sends one byte and 191 sends two. For an older version m_b keeps the value the
    // record was made with.
    if (g_config.m_clientVersion >= CLUB_MAKE_SECOND_BYTE_VERSION) record->m_b = body.GetByte();
    if (body.Failed() || record->m_a == 0) return;
    if (!FindOrCreateServerWindow(CLUB_MAKE_WINDOW, false)) return;
    PostToWindow(CLUB_MAKE_WINDOW, std::move(record));
    OpenServerWindow(CLUB_MAKE_WINDOW);
}

// This sub-code has no leading byte and text to pass over: the value comes directly after the
// sub-code, as WriteClubRemoved puts it.
void ClubRemoved(CPacketReader& body) {
    auto record = std::make_unique<CClubRemovedMsg>();
    record->m_a = body.GetByte();
    body.GetString(record->m_name);
    if (!body.Failed()) PostToWindow(CLUB_WINDOW, std::move(record));
}

// The leading byte and text are not used, but they must be read to reach the name. Two records are
// needed because each post takes its own.
void ClubMemberLeft(CPacketReader& body) {
    body.GetByte();
    SkipText(body);
    auto record = std::make_unique<CWindowNameMsg>(MSG_CLUB_REMOVE_MEMBER);
    body.GetString(record->m_name);
    if (body.Failed()) return;
    // The fight club's member picker keeps the club's members too: one who
    // left or was expelled goes from it as well.
    auto picker = std::make_unique<CWindowNameMsg>(MSG_CLUB_REMOVE_MEMBER);
    // Must come before the next line, which moves the record this name is copied from.
    CopyRecordText(picker->m_name, record->m_name);
    PostToWindow(CLUB_WINDOW, std::move(record));
    PostToWindow(FIGHT_CONFIG_WINDOW, std::move(picker));
}

// The kind picks both the layout and the receiver. Kinds 0, 1 and 4 carry a counted list of dated
// lines, kinds 2 and 3 one long text, and other kinds are dropped.
void ClubTexts(CPacketReader& body) {
    body.GetByte();
    SkipText(body);
    const uint8_t kind = body.GetByte();
    if (kind == 0 || kind == 1 || kind == 4) {
        auto record =
            std::make_unique<CDatedLinesMsg>(kind == 4 ? MSG_CLUB_DEPOSIT_LOG : MSG_CLUB_NOTICE_LIST);
        record->m_kind = kind;
        const uint8_t count = body.GetByte();
        // The loop stops at the first failed read, so a count larger than the data costs one extra
        // line at most. That half-read line is never posted, because the whole record is dropped
        // below.
        for (uint8_t n = 0; n < count && !body.Failed(); ++n) {
            CDatedLine line;
            line.m_date = body.GetDword();
            body.GetString(line.m_text);
            record->m_lines.push_back(line);
        }
        if (!body.Failed()) PostToWindow(kind == 4 ? CLUB_DEPOSIT_WINDOW : CLUB_WINDOW, std::move(record));
    } else if (kind == 2 || kind == 3) {
        auto record = std::make_unique<CClubTextMsg>();
        record->m_kind = kind;
        // The long text has a 16-bit length, unlike the lines above, so GetString cannot read it.
        GetLongText(body, record->m_text);
        if (!body.Failed()) PostToWindow(CLUB_WINDOW, std::move(record));
    }
}

// The three values go to m_a, m_b and m_c in wire order; WriteClubMemberValues puts the member's
// value, the club's points and its level there.
void ClubMemberValues(CPacketReader& body) {
    body.GetByte();
    SkipText(body);
    auto record = std::make_unique<CClubMemberValueMsg>();
    body.GetString(record->m_name);
    record->m_a = body.GetDword();
    record->m_b = body.GetDword();
    record->m_c = body.GetWord();
    // Read and dropped, yet still required: a message that ends before this byte counts as failed
    // and is not posted.
    body.GetByte();
    if (!body.Failed()) PostToWindow(CLUB_WINDOW, std::move(record));
}

// The club members' places in a club match: the minimap draws them only on a
// stage of the kinds "Club" and "Club2" (elsewhere it shows the team), so
// they come only from a server that holds club matches on such stages; the
// sample world has none.
void ClubMarks(CPacketReader& body) {
    // Without a minimap there is no receiver, so the marks are not even parsed.
    if (!FindServerWindow(MINIMAP_WINDOW)) return;
    body.GetByte();
    const uint8_t count = body.GetByte();
    // Checked before the resize, so a false count allocates nothing. A mark takes at least 8
    // bytes: two single bytes around the name's length byte, one skipped byte and two words. Three
    // marks therefore need 24.
    if (!CountFits(body, count, MARK_ENTRY_MIN)) return;
    auto record = std::make_unique<CMinimapMarksMsg>();
    record->m_marks.resize(count);
    for (CMinimapMark& mark : record->m_marks) {
        body.GetByte();
        body.GetString(mark.m_name);
        mark.m_a = body.GetByte();
        // This byte has no field in the mark, but passing over it keeps x and y aligned.
        body.Skip(1);
        mark.m_x = body.GetWord();
        mark.m_y = body.GetWord();
    }
    if (!body.Failed()) PostToWindow(MINIMAP_WINDOW, std::move(record));
}

// One message feeds two receivers: the full record goes to the join window or the window manager,
// and a small extract to the fight club's manager. The extract is made first, because info refers
// into the record that is moved away.
void ClubInfo(CPacketReader& body) {
    auto record = std::make_unique<CClubInfoMsg>();
    CClubInfoMsg& info = *record;
    info.m_a = body.GetByte();
    info.m_mode = body.GetByte();
    body.GetString(info.m_text1);
    body.GetString(info.m_text2);
    info.m_value1 = body.GetDword();
    info.m_value2 = body.GetWord();
    info.m_value3 = body.GetWord();
    info.m_value4 = body.GetWord();
    body.GetString(info.m_text3);
    // Dropped here; WriteClubInfo fills the place with 0.
    body.GetByte();
    info.m_value5 = body.GetDword();
    info.m_value6 = body.GetWord();
    info.m_value7 = body.GetWord();
    info.m_value8 = body.GetWord();
    body.GetString(info.m_text4);
    body.GetString(info.m_text5);
    info.m_value9 = body.GetDword();
    info.m_value10 = body.GetDword();
    info.m_value11 = body.GetByte();
    info.m_value12 = body.GetDword();
    info.m_flags = body.GetDword();
    // Bit 0 of the flags announces these two fields. Without it nothing more is read and they keep
    // the values the record was made with.
    if (info.m_flags & 1) {
        info.m_value13 = body.GetDword();
        info.m_value14 = body.GetWord();
    }
    if (body.Failed()) return;
    // The fight club's manager keeps the club's master and the lock of its
    // club entry; the record below goes on to the club windows.
    auto club = std::make_unique<CFightManagerClubMsg>();
    // Has to happen before either branch below moves the record.
    CopyRecordText(club->m_master, info.m_text2);
    // Only bit 0 counts: an option byte of 5 gives locked 1, and 6 gives 0.
    club->m_locked = (info.m_value11 & CLUB_OPTION_CVC_LOCKED) != 0 ? 1 : 0;
    if (info.m_mode == 0) {
        // Opened when made: one the player already has keeps its place and state.
        const bool made = !FindServerWindow(CLUB_JOIN_WINDOW);
        // Whether the window was there is noted before this call, since afterwards it is found
        // either way.
        if (FindOrCreateServerWindow(CLUB_JOIN_WINDOW, false)) {
            if (made) OpenServerWindow(CLUB_JOIN_WINDOW);
            // The join window gets the same fields under an id of its own. In the other modes the
            // record keeps the id it was made with.
            record->m_id = MSG_CLUB_JOIN_INFO;
            PostToWindow(CLUB_JOIN_WINDOW, std::move(record));
        }
    } else {
        // The window manager hands it to the club window, now or once it opens.
        PostToWindowMgr(std::move(record));
    }
    // Runs for both modes. By now the record is gone, so only the extract may be used here.
    if (FindOrCreateServerWindow(FIGHT_MANAGER_WINDOW, true))
        PostToWindow(FIGHT_MANAGER_WINDOW, std::move(club));
}

// Callers run MakeFightWindows first, so that the waiting window is there to receive the entry.
void PostFightEntry(const char* name, uint32_t flags, uint16_t value) {
    auto entry = std::make_unique<CCvcEntryMsg>();
    CopyRecordText(entry->m_name, name);
    entry->m_flags = flags;
    entry->m_value = value;
    PostToWindow(CVC_WAIT_WINDOW, std::move(entry));
}

// Both callers pass the same wire positions under different field names: the dword and word after
// the kind, the next word, the next dword, then the first optional word. For sub-code 5 these are
// m_a, m_b, m_d, m_e and m_h; for 17 they are m_b, m_k, m_e, m_h and m_p. Check both calls when
// changing the order.
void PostConfigMember(const char* name, uint8_t kind, uint32_t a, uint16_t b, uint16_t c, uint32_t d,
                      uint16_t e, bool flag, uint32_t flags) {
    auto member = std::make_unique<CFightConfigMemberMsg>();
    CopyRecordText(member->m_name, name);
    member->m_kind = kind;
    member->m_a = a;
    member->m_b = b;
    member->m_c = c;
    member->m_d = d;
    member->m_e = e;
    member->m_flag = flag;
    member->m_flags = flags;
    PostToWindow(FIGHT_CONFIG_WINDOW, std::move(member));
}

// Called once a message has been read in full and before the first post, so a broken message
// creates no windows.
void MakeFightWindows() {
    FindOrCreateServerWindow(CVC_WAIT_WINDOW, true);
    FindOrCreateServerWindow(FIGHT_CONFIG_WINDOW, true);
}

// Reads one entry in the layout the team list (17) repeats, although the two records name the
// fields differently.
void FightMember(CPacketReader& body) {
    body.GetByte();
    SkipText(body);
    auto record = std::make_unique<CClubMemberMsg>();
    CClubMemberMsg& m = *record;
    body.GetString(m.m_name);
    body.GetString(m.m_secondName);
    m.m_kind = body.GetByte();
    m.m_a = body.GetDword();
    m.m_b = body.GetWord();
    m.m_c = body.GetDword();
    m.m_d = body.GetWord();
    m.m_e = body.GetDword();
    m.m_flags = body.GetDword();
    if (m.m_flags & CLUB_VALUE_FLAG) m.m_f = body.GetDword();
    m.m_g = body.GetByte();
    // A byte other than 0 announces three words, of which the middle one is dropped. With 0, none
    // follow.
    if (m.m_g) {
        m.m_h = body.GetWord();
        body.GetWord();
        m.m_i = body.GetWord();
    }
    if (body.Failed()) return;
    MakeFightWindows();
    // Both posts read through m, which refers into the record, so they must come before the move
    // at the end.
    PostFightEntry(m.m_name, m.m_flags, m.m_b);
    PostConfigMember(m.m_name, m.m_kind, m.m_a, m.m_b, m.m_d, m.m_e, m.m_h, m.m_g != 0, m.m_flags);
    PostToWindowMgr(std::move(record));
}

// Reads the whole list before acting, so a message cut off in the last team posts none of them.
void HandleFightClubTeamList(CPacketReader& body) {
    auto record = std::make_unique<CClubMemberListMsg>();
    body.GetByte();
    body.GetString(record->m_clubName);
    body.GetByte();
    const uint16_t count = body.GetWord();
    // An empty list posts nothing, so it does not clear what the windows already show.
    if (body.Failed() || count == 0) return;
    // Guards the two vectors below against a false count. A team takes at least 24 bytes, two for
    // the empty names and 22 for the values, so 10 teams need 240.
    if (!CountFits(body, count, TEAM_ENTRY_MIN)) return;
    std::vector<CClubMemberRecord> teams(count);
    // The windows take each team's whole name, as sub-code 5 gives it; only
    // the manager's record cuts it to its field.
    std::vector<std::string> names(count);
    for (size_t n = 0; n < count; ++n) {
        CClubMemberRecord& team = teams[n];
        char name[WINDOW_TEXT_SIZE];
        body.GetString(name);
        names[n] = name;
        CopyRecordText(team.m_firstName, name);
        body.GetString(team.m_secondName);
        team.m_a = body.GetByte();
        team.m_b = body.GetDword();
        team.m_k = body.GetWord();
        team.m_d = body.GetDword();
        team.m_e = body.GetWord();
        team.m_h = body.GetDword();
        team.m_g = body.GetDword();
        // The record has a single club value, so the last team that carries one decides it. The
        // dword must still be read for each flagged team.
        if (team.m_g & CLUB_VALUE_FLAG) record->m_clubValue = body.GetDword();
        team.m_f = body.GetByte();
        if (team.m_f) {
            team.m_p = body.GetWord();
            team.m_q = body.GetWord();
            team.m_r = body.GetWord();
        }
    }
    if (body.Failed()) return;
    MakeFightWindows();
    // The two windows get every team, even those beyond the manager record's limit.
    for (size_t n = 0; n < count; ++n) {
        const CClubMemberRecord& team = teams[n];
        PostFightEntry(names[n].c_str(), team.m_g, team.m_k);
        PostConfigMember(names[n].c_str(), team.m_a, team.m_b, team.m_k, team.m_e, team.m_h, team.m_p,
                         team.m_f != 0, team.m_g);
    }
    // The record holds 100 teams; the rest were read past.
    record->m_count = std::min<uint16_t>(count, CClubMemberListMsg::MAX_RECORDS);
    // Uses the limited count: of 130 teams, the first 100 go into the record.
    std::copy_n(teams.begin(), record->m_count, record->m_records);
    PostToWindowMgr(std::move(record));
}

// ---- Fortress ----

void GetFortressClub(CPacketReader& body, CFortressClub& club, bool full) {
    body.GetString(club.m_name);
    // The meaning is turned round: 0 on the wire sets the flag to 1, and any other value sets it
    // to 0. The full form has this byte and the last one besides, making 13 bytes after the name
    // instead of 11.
    if (full) club.m_flag = body.GetByte() == 0 ? 1 : 0;
    club.m_b1 = body.GetByte();
    club.m_b2 = body.GetByte();
    club.m_value = body.GetDword();
    club.m_b3 = body.GetByte();
    club.m_b4 = body.GetByte();
    club.m_word = body.GetWord();
    club.m_b5 = body.GetByte();
    if (full) club.m_b6 = body.GetByte();
}

// The text comes first in each form, followed by what the form adds: nothing for 0, one club for
// 1, a full and a short club for 2, and for 3 a full club, a reduced one and a value.
void FortressBoard(CPacketReader& body) {
    const uint8_t sub = body.GetByte();
    static constexpr uint32_t kIds[] = {MSG_FORTRESS_TEXT, MSG_FORTRESS_ONE_CLUB, MSG_FORTRESS_TWO_CLUBS,
                                        MSG_FORTRESS_CLUB_VALUE};
    // Has to stand before the table is indexed, as it has entries for 0 to 3 only.
    if (sub > 3) return;
    auto record = std::make_unique<CFortressBoardMsg>(kIds[sub]);
    body.GetString(record->m_text);
    if (sub >= 1) GetFortressClub(body, record->m_first, true);
    if (sub == 2) GetFortressClub(body, record->m_second, false);
    // Here the second club is just a name and 7 bytes of values, so GetFortressClub does not fit.
    // Its other fields keep their initial values.
    if (sub == 3) {
        body.GetString(record->m_second.m_name);
        record->m_second.m_b1 = body.GetByte();
        record->m_second.m_b2 = body.GetByte();
        record->m_second.m_value = body.GetDword();
        record->m_second.m_b3 = body.GetByte();
        record->m_value = body.GetDword();
    }
    if (!body.Failed()) PostToWindow(FORTRESS_WINDOW, std::move(record));
}

// Both names are read in every form, because the second one is compared even when the first is not
// shown.
void FortressNotice(CPacketReader& body) {
    const uint8_t sub = body.GetByte();
    char a[WINDOW_TEXT_SIZE], b[WINDOW_TEXT_SIZE];
    body.GetString(a);
    body.GetString(b);
    if (body.Failed() || sub > 2) return;
    // Only the second name decides "same".
    const bool same = std::strcmp(b, GetTableText(FORTRESS_TEXT_TABLE, FORTRESS_TEXT_SECOND_ROW)) == 0;
    auto record =
        std::make_unique<CFightNoticeMsg>(sub == 0 ? MSG_FIGHT_NOTICE_START : MSG_FIGHT_NOTICE_TEXT);
    record->m_same = same;
    // Forms 1 and 2 share one message id and differ only in this kind, 0 or 1. Form 0 has its own
    // id and carries no text.
    record->m_kind = sub == 2 ? 1 : 0;
    if (sub != 0) CopyRecordText(record->m_text, a);
    PostToGameScene(std::move(record));
}

void FortressNames(CPacketReader& body) {
    if (!FindServerWindow(FORTRESS_WINDOW)) return;
    body.GetByte();
    const uint8_t count = body.GetByte();
    auto record = std::make_unique<CFortressNamesMsg>();
    for (uint8_t n = 0; n < count && !body.Failed(); ++n) {
        char name[WINDOW_TEXT_SIZE];
        body.GetString(name);
        // Names beyond the limit are still read, so that a short message is noticed, but not kept.
        // Each is stored with its ending zero: "abc" takes four bytes.
        if (record->m_names.size() < FORTRESS_NAMES)
            record->m_names.emplace_back(name, name + std::strlen(name) + 1);
    }
    if (!body.Failed()) PostToWindow(FORTRESS_WINDOW, std::move(record));
}

// The record starts as a phase notice, and the other forms replace its id. Form 0 has no further
// fields; an unknown form returns before anything is posted.
void FortressNoticeSteps(CPacketReader& body) {
    const uint8_t sub = body.GetByte();
    auto record = std::make_unique<CFightNoticeMsg>(MSG_FIGHT_NOTICE_PHASE);
    switch (sub) {
        case 0:
            record->m_id = MSG_FIGHT_NOTICE_END;
            break;
        case 1:
        case 2:
        case 3:
            // Forms 1 to 3 become phases 0 to 2.
            record->m_phase = uint8_t(sub - 1);
            // Tells which values are filled: 2 for both, 0 for the first alone, 1 for the second
            // alone.
            record->m_which = 2;
            record->m_first = body.GetWord();
            record->m_second = body.GetWord();
            break;
        case 4:
            record->m_id = MSG_FIGHT_NOTICE_VALUE;
            record->m_which = 0;
            record->m_first = body.GetWord();
            break;
        case 5:
            record->m_id = MSG_FIGHT_NOTICE_VALUE;
            record->m_which = 1;
            record->m_second = body.GetWord();
            break;
        default:
            return;
    }
    if (!body.Failed()) PostToGameScene(std::move(record));
}

}  // namespace

// Returns before reading anything while the connection is closed. Sub-codes without a case are
// ignored.
void HandleClubMessage(CGameSession&, uint8_t, CPacketReader& body) {
    if (!IsServerConnected()) return;
    switch (body.GetByte()) {
        case 1:
            ClubMake(body);
            break;
        case 2:
            ClubRemoved(body);
            break;
        case 5:
            FightMember(body);
            break;
        case 6:
            ClubMemberLeft(body);
            break;
        case 16:
            ClubInfo(body);
            break;
        case 17:
            HandleFightClubTeamList(body);
            break;
        case 20:
            ClubTexts(body);
            break;
        case 21:
            ClubMemberValues(body);
            break;
        case 23:
            ClubMarks(body);
            break;
        default:
            break;
    }
}

// Forms 0, 1 and 3 need no window to be found first; form 2 looks for the board itself.
void HandleFortressMessage(CGameSession&, uint8_t, CPacketReader& body) {
    if (!IsServerConnected()) return;
    switch (body.GetByte()) {
        case 0:
            FortressBoard(body);
            break;
        case 1:
            FortressNotice(body);
            break;
        case 2:
            FortressNames(body);
            break;
        case 3:
            FortressNoticeSteps(body);
            break;
        default:
            break;
    }
}

// ---- Writers ----

namespace {

// The byte and the skipped text every club sub-code but 1, 2, 16 and 17 starts with.
CMessageWriter ClubWriter(uint8_t sub) {
    CMessageWriter writer(SERVER_CLUB);
    writer.PutByte(sub);
    // Fills the place of the byte and text that the readers pass over. Sub-code 17 is left out
    // because its text is the club's name, which WriteClubMemberList puts itself.
    if (sub != 1 && sub != 2 && sub != 16 && sub != 17) writer.PutByte(0).PutText("");
    return writer;
}

}  // namespace

std::vector<uint8_t> WriteClubMakeOffer(uint8_t a, uint8_t b, uint16_t clientVersion) {
    CMessageWriter w = ClubWriter(1);
    w.PutByte(a);
    // Must follow the same version test as ClubMake.
    if (clientVersion >= CLUB_MAKE_SECOND_BYTE_VERSION) w.PutByte(b);
    return w.Take();
}

std::vector<uint8_t> WriteClubInfo(const CClubInfoMsg& info) {
    CMessageWriter w = ClubWriter(16);
    w.PutByte(info.m_a).PutByte(info.m_mode).PutText(info.m_text1).PutText(info.m_text2);
    w.PutDword(info.m_value1).PutWord(info.m_value2).PutWord(info.m_value3).PutWord(info.m_value4);
    // The 0 stands for the byte ClubInfo reads and drops.
    w.PutText(info.m_text3).PutByte(0);
    w.PutDword(info.m_value5).PutWord(info.m_value6).PutWord(info.m_value7).PutWord(info.m_value8);
    w.PutText(info.m_text4).PutText(info.m_text5);
    w.PutDword(info.m_value9).PutDword(info.m_value10).PutByte(info.m_value11).PutDword(info.m_value12);
    w.PutDword(info.m_flags);
    // The same bit test as in the reader; without the bit, values 13 and 14 are not sent.
    if (info.m_flags & 1) w.PutDword(info.m_value13).PutWord(info.m_value14);
    return w.Take();
}

std::vector<uint8_t> WriteClubMemberList(const std::string& clubName,
                                         const std::vector<CClubMemberRecord>& members) {
    CMessageWriter w = ClubWriter(17);
    w.PutByte(0).PutText(clubName).PutByte(0).PutWord(uint16_t(members.size()));
    for (const CClubMemberRecord& m : members) {
        w.PutText(m.m_firstName).PutText(m.m_secondName).PutByte(m.m_a).PutDword(m.m_b).PutWord(m.m_k);
        w.PutDword(m.m_d).PutWord(m.m_e).PutDword(m.m_h).PutDword(m.m_g);
        // The member record has no field for this dword, so 0 is sent and the list's club value
        // reads back as 0.
        if (m.m_g & CLUB_VALUE_FLAG) w.PutDword(0);
        w.PutByte(m.m_f);
        if (m.m_f) w.PutWord(m.m_p).PutWord(m.m_q).PutWord(m.m_r);
    }
    return w.Take();
}

std::vector<uint8_t> WriteClubMember(const CClubMemberMsg& m) {
    CMessageWriter w = ClubWriter(5);
    w.PutText(m.m_name).PutText(m.m_secondName).PutByte(m.m_kind).PutDword(m.m_a).PutWord(m.m_b);
    w.PutDword(m.m_c).PutWord(m.m_d).PutDword(m.m_e).PutDword(m.m_flags);
    if (m.m_flags & CLUB_VALUE_FLAG) w.PutDword(m.m_f);
    w.PutByte(m.m_g);
    // The middle word is the one FightMember drops.
    if (m.m_g) w.PutWord(m.m_h).PutWord(0).PutWord(m.m_i);
    return w.Take();
}

std::vector<uint8_t> WriteClubRemoved(uint8_t value, const std::string& clubName) {
    return ClubWriter(2).PutByte(value).PutText(clubName).Take();
}

std::vector<uint8_t> WriteClubMemberLeft(const std::string& name) {
    return ClubWriter(6).PutText(name).Take();
}

std::vector<uint8_t> WriteClubMemberValues(const std::string& name, uint32_t value, uint32_t clubPoints,
                                           uint16_t clubLevel) {
    return ClubWriter(21)
        .PutText(name)
        .PutDword(value)
        .PutDword(clubPoints)
        .PutWord(clubLevel)
        .PutByte(0)
        .Take();
}

std::vector<uint8_t> WriteClubDatedLines(uint8_t kind, const std::vector<CDatedLine>& lines) {
    CMessageWriter w = ClubWriter(20);
    // The count is one byte, so 300 lines are cut to the first 255. The loop below must stop at
    // the same limit, or the count would not match the lines.
    w.PutByte(kind).PutByte(uint8_t(std::min<size_t>(lines.size(), 255)));
    for (size_t n = 0; n < lines.size() && n < 255; ++n) w.PutDword(lines[n].m_date).PutText(lines[n].m_text);
    return w.Take();
}

std::vector<uint8_t> WriteClubText(uint8_t kind, const std::string& text) {
    // Leaves room for the ending zero in the reader's field.
    const size_t length = std::min<size_t>(text.size(), CLUB_TEXT_SIZE - 1);
    return ClubWriter(20).PutByte(kind).PutLongBytes(text.data(), length).Take();
}
