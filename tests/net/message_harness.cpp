/*
 * Builds a complete client state around a real CGameSession, feeds it single server messages and
 * turns the result into text. SetUp saves the process-wide state (working folder, options, client
 * version) and ends in Fresh, which tests may call again whenever they need a clean state.
 * Dispatch then hands a message straight to the session, and Queued and Describe read back what
 * the handlers did. The handlers reach their receivers through global pointers and hooks, while
 * the objects behind these belong to the fixture. Uninstall therefore has to run before those
 * objects are reset, both in Fresh and in TearDown.
 */
#include "tests/net/message_harness.h"

#include <zlib.h>

#include <sstream>

#include "net/connection.h"
#include "net/handlers/login_phase.h"
#include "platform/paths.h"

namespace nettest {

std::vector<std::string> NoticeTextRows() {
    // 649 rows make 648 the last valid index; the rows not set here are empty strings.
    std::vector<std::string> rows(649);
    rows[634] = "%s refused";
    rows[647] = "first side";
    rows[648] = "second side";
    return rows;
}

const std::vector<const char*>& PresentWindows() {
    // Built once on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const std::vector<const char*> names = {"CharSelectWindow",
                                                   "Z5_TITLE_WINDOW",
                                                   "MSGWIN",
                                                   "ReplyWindow",
                                                   "EventTalkWindows",
                                                   "Pet_Interface",
                                                   "Pet_Incubator_Window",
                                                   "Club_BaseWindow",
                                                   "Club_MakeWindow",
                                                   "Club_JoinWindow",
                                                   "CLUB_DEPOSIT_WINDOW",
                                                   "MINIMAP_WINDOW",
                                                   "FightClubCVCWaitWin",
                                                   "FightClub_Config",
                                                   "FightClub_Manager",
                                                   "FightClub_WaitWin",
                                                   "FORTRESS_BOARD_WIN",
                                                   "TJS_ROOMLIST",
                                                   "CTF_ROOMLIST",
                                                   "TJS_NEWROOM",
                                                   "CTF_NEWROOM",
                                                   "TJS_WAITROOM",
                                                   "CTF_WAITROOM",
                                                   "GAMBAMBO_WIN",
                                                   "Fishing_Window",
                                                   "COOKING_COOKBOOK_WINDOW",
                                                   "ITEM_EXCHANGE_WINDOW",
                                                   "NPC_FUNCTION_SELECT_WIN",
                                                   "TRADE_WINDOW",
                                                   "NPCHEALWIN",
                                                   "DepositWindow",
                                                   "TEAM_WINDOW",
                                                   "TimerWindow",
                                                   "COMBO_SETUP_WINDOW",
                                                   "EventLogWindow"};
    return names;
}

std::vector<std::string> LoginTextRows() {
    std::vector<std::string> rows;
    for (int row = 0; row < 12; ++row) rows.push_back("row " + std::to_string(row));
    rows[LOGIN_TEXT_VERSION] = "server %.2f client %.2f";
    return rows;
}

void MessageHarness::SetUp() {
    ScriptedConnectionTest::SetUp();
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    m_previousDir = cwd;
    // Files that handlers write under relative names land in the temporary folder, where Describe
    // lists them and ClearFolder removes them. The previous folder is kept for TearDown.
    ASSERT_EQ(chdir(m_dir.Path().c_str()), 0);
    m_texts = std::make_unique<qmtest::ScopedTextTables>(std::map<int, std::vector<std::string>>{
        {LOGIN_TEXT_TABLE, LoginTextRows()}, {NOTICE_TEXT_TABLE, NoticeTextRows()}});
    // This copy must be taken before Fresh runs, because Fresh writes m_savedOptions back into
    // g_options.
    m_savedOptions = g_options;
    m_savedVersion = g_config.m_clientVersion;
    // Fresh leaves the version alone, so a test may change it after Fresh and it stays until
    // TearDown restores the saved one.
    g_config.m_clientVersion = 189;
    Fresh(true);
}

void MessageHarness::TearDown() {
    // The globals are cleared while their objects still exist; the session goes next, before the
    // options and text tables are put back.
    Uninstall();
    m_session.reset();
    g_options = m_savedOptions;
    g_config.m_clientVersion = m_savedVersion;
    m_texts.reset();
    EXPECT_EQ(chdir(m_previousDir.c_str()), 0);
    ScriptedConnectionTest::TearDown();
}

// Only unhooks and frees nothing: the objects stay with the fixture's members. g_connection is not
// touched here; Fresh replaces it itself.
void MessageHarness::Uninstall() {
    SetGameWorldHooks(nullptr);
    SetServerWindows(nullptr);
    SetServerMessageBoxes(nullptr);
    g_pPremiumItemNotifyMgr = nullptr;
    g_pMainMgr = nullptr;
    g_pCharResourceMgr = nullptr;
}

void MessageHarness::ClearFolder() {
    // The list holds bare names, so the folder is put in front of each.
    for (const std::string& name : m_dir.List()) plat::RemoveFile(m_dir.Path() + "/" + name);
}

void MessageHarness::Fresh(bool present) {
    Uninstall();
    ClearFolder();
    // The session goes before the connection it works with, and g_connection is null while the old
    // connection is deleted. Pointers a test took to either before calling Fresh are invalid
    // afterwards.
    m_session.reset();
    g_connection = nullptr;
    delete m_connection;
    m_connection = new CConnection(nullptr, WM_SOCKET_NOTIFY);
    g_connection = m_connection;
    Connect();
    // Cleared only after Connect, so that anything posted while connecting does not count among
    // the notifications of Describe.
    m_posted.clear();
    g_options = m_savedOptions;
    SetConnectStatusText("");

    // Replacing the whole object drops the recorded deliveries and also an m_onHand hook set
    // earlier. Settings such as m_hasMapData must therefore be made after Fresh.
    m_world = RecordingWorld();
    m_world.m_receivers = present;
    m_world.m_hasMap = present;
    m_windows.m_windows.clear();
    m_windows.m_managerPort.Clear();
    m_windows.m_toAll.clear();
    m_windows.m_children.clear();
    m_windows.m_visible.clear();
    m_windows.m_classes.clear();
    m_windows.m_calls.clear();
    m_boxes.m_open.clear();
    m_boxes.m_shown.clear();
    // Uninstall has already nulled the globals that pointed to these three, so no global is left
    // pointing at a freed object. Without present they stay null.
    m_premium.reset();
    m_mainMgr.reset();
    m_charResources.reset();

    // The world's hooks are always there: present or not, they answer as the
    // world would.
    SetGameWorldHooks(&m_world);
    if (present) {
        for (const char* name : PresentWindows()) m_windows.Add(name);
        SetServerWindows(&m_windows);
        SetServerMessageBoxes(&m_boxes);
        m_premium = std::make_unique<CPremiumItemNotifyMgr>();
        g_pPremiumItemNotifyMgr = m_premium.get();
        m_mainMgr = std::make_unique<CMainMgr>();
        auto* scene = new CBaseObject;
        scene->SetKindId(0);
        m_mainMgr->AddChild(scene);
        g_pMainMgr = m_mainMgr.get();
        m_charResources = std::make_unique<CCharResourceMgr>();
        g_pCharResourceMgr = m_charResources.get();
    }

    // A new session gets the full set of handlers again, which also undoes a handler a test had
    // replaced.
    m_session = std::make_unique<CGameSession>();
    InstallPacketHandlers(*m_session);
    // Past the greeting: every message is dispatched by its code.
    m_session->m_loginPhase = CGameSession::PHASE_FIRST_REQUEST_SENT;
    m_session->m_pendingRequest = 0;
}

// Goes directly to DispatchPacket, so neither framing nor cipher takes part. An empty body gives a
// payload of the code alone.
void MessageHarness::Dispatch(uint8_t code, const Bytes& body) {
    Bytes payload{code};
    payload.insert(payload.end(), body.begin(), body.end());
    m_session->DispatchPacket(payload.data(), payload.size());
}

std::vector<Bytes> MessageHarness::Queued() const {
    std::vector<Bytes> queued;
    for (size_t i = 0; i < m_session->QueuedMessages(); ++i) queued.push_back(m_session->QueuedMessage(i));
    return queued;
}

namespace {

// Two digits per byte, high half first: 0x1F gives "1f". With size 0 the data is not read and the
// result is empty.
std::string Hex(const void* data, size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
    return out;
}

}  // namespace

// Meant to be taken before and after a dispatch and compared, so it only reads state. The session
// must exist, since it is dereferenced at once.
std::string MessageHarness::Describe() {
    std::ostringstream out;
    const CGameSession& s = *m_session;
    out << "phase " << s.m_loginPhase << " pending " << s.m_pendingRequest << " notice "
        << int(s.m_noticeFlag) << "/" << s.m_noticeValue << "/" << s.m_noticeText << " result "
        << s.m_loginResult << " ingame " << int(s.m_inGame) << " established " << int(s.m_established)
        << " launcher " << int(s.m_launcherLogin) << " world " << int(s.m_chosenWorld) << "\n";
    // The terms are written in hex so that line ends or zero bytes in them cannot blur the layout
    // of the description.
    out << "terms " << s.m_termsChecksum << " " << Hex(s.m_termsText.data(), s.m_termsText.size())
        << " ready " << s.m_termsReady << "\n";
    // The whole key array is shown, not just m_nextKeyLength bytes, so a change behind the key's
    // end is noticed too. The ticket is shown only up to its length.
    out << "next " << s.m_nextMaskFunction << " " << s.m_nextKeyLength << " "
        << Hex(s.m_nextKey, sizeof s.m_nextKey) << " ticket " << Hex(s.m_ticket, s.m_ticketLength) << "\n";
    out << "servers";
    for (const CServerListEntry& e : s.m_serverList)
        out << " " << int(e.worldId) << ":" << e.address << ":" << e.port << ":" << e.name << ":"
            << int(e.state);
    out << "\nlobbies " << s.m_lobbies.m_tjsNumber << "/" << s.m_lobbies.m_tjsFlag << " "
        << s.m_lobbies.m_ctfNumber << "/" << s.m_lobbies.m_ctfFlag << " party " << bool(s.m_party);
    // -1 stands for no list at all, which keeps it apart from an empty list with count 0.
    out << "\ncharlist " << (s.m_charList ? int(s.m_charList->Count()) : -1) << " page " << s.m_newAccountPage
        << "\n";
    out << "queue";
    for (const Bytes& q : Queued()) out << " " << Hex(q.data(), q.size());
    out << " deferred " << s.DeferredCount() << "\n";
    // Both start at 0 so that the line has defined values when there is no connection to fill them
    // in.
    uint32_t address = 0;
    uint16_t port = 0;
    const bool connected = g_connection && g_connection->IsConnected(&address, &port);
    out << "connection " << connected << " " << address << ":" << port << " raw "
        << (g_connection ? g_connection->RawMode() : 0) << (g_connection ? g_connection->RawOnce() : 0)
        << " mask " << (g_connection ? g_connection->SelectMask() : 0) << " notifications " << m_posted.size()
        << "\n";
    out << "status " << ConnectStatusText << "\n";
    out << "world " << m_world.Describe() << "\nwindows " << m_windows.Describe() << "\nboxes "
        << m_boxes.Describe() << "\n";
    // The block's first bytes as they are, the rest by its checksum: a
    // description is made twice for every message a test dispatches.
    out << "options " << Hex(g_options.m_block, 32) << " "
        << crc32(0, g_options.m_block, uInt(sizeof g_options.m_block)) << "\n";
    // This line and the two after it appear only when their object exists, so descriptions made
    // with and without receivers differ in their number of lines.
    if (m_premium)
        out << "premium " << m_premium->GetEntryCount(0) << "/" << m_premium->GetEntryCount(1) << " "
            << m_premium->IsRefreshPending() << m_premium->IsShowPending() << "\n";
    if (m_mainMgr) out << "scene queue " << m_mainMgr->GetMsgQueue()->Queue().Count() << "\n";
    if (m_charResources) out << "ids " << m_charResources->GetIdFlagCount() << "\n";
    out << "seeded " << (m_session ? m_session->m_randomSeedings : 0u) << "\nfiles";
    for (const std::string& name : m_dir.List()) {
        std::vector<uint8_t> bytes;
        plat::ReadWholeFile(m_dir.Path() + "/" + name, bytes);
        // Name and checksum show a file added, removed or changed; rewriting one with the same
        // bytes leaves the text equal. An empty file shows 0.
        out << " " << name << "=" << crc32(0, bytes.data(), uInt(bytes.size()));
    }
    return out.str();
}

}  // namespace nettest
