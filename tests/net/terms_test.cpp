// The terms of use: message 96 and the file that keeps the last text.
#include "net/handlers/terms.h"

#include <zlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "tests/net/message_harness.h"
#include "tests/support/golden_image.h"
#include "tests/support/temp_dir.h"

namespace {

using nettest::Bytes;

// compressBound gives the worst-case size for the buffer; compress then writes the real size back
// through the same variable, and resize drops the unused tail so that no stray bytes follow the
// stream.
Bytes TermsDeflated(const std::string& text) {
    uLongf size = compressBound(uLong(text.size()));
    Bytes out(size);
    compress(out.data(), &size, reinterpret_cast<const Bytef*>(text.data()), uLong(text.size()));
    out.resize(size);
    return out;
}

// [1][u16 length][the compressed bytes]
Bytes TextMessage(const Bytes& compressed) {
    // The length goes high byte first. It holds 16 bits, so the compressed stream, not the plain
    // text, has to stay within 65,535 bytes.
    Bytes out{1, uint8_t(compressed.size() >> 8), uint8_t(compressed.size())};
    out.insert(out.end(), compressed.begin(), compressed.end());
    return out;
}

uint32_t Crc(const std::string& text) {
    return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(text.data()), uInt(text.size())));
}

// Both header fields go low byte first, the reverse of the message's length. The length is passed
// apart from the text so that a test can make the two disagree: -4 is written as FC FF FF FF
// whatever text follows.
Bytes FileBytes(uint32_t checksum, int32_t length, const std::string& text) {
    Bytes out;
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(checksum >> (8 * i)));
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(uint32_t(length) >> (8 * i)));
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

Bytes Cat2(const Bytes& a, const Bytes& b) {
    Bytes out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

using Terms = nettest::MessageHarness;

TEST_F(Terms, AnnouncedChecksumAsksForTheTextOnlyWhenItDiffers) {
    m_session->m_termsChecksum = 77;
    // Form 0 carries only a checksum, high byte first, here 78 against the 77 already held. The
    // difference queues the one-byte request 75, and the title window hears nothing until a text
    // is there.
    Dispatch(96, {0, 0, 0, 0, 78});
    EXPECT_EQ(Queued(), std::vector<Bytes>{{75}});
    EXPECT_EQ(m_session->m_termsReady, 0u);
    EXPECT_TRUE(m_windows.Waiting("Z5_TITLE_WINDOW").empty());

    Dispatch(96, {0, 0, 0, 0, 77});
    // The queue still holds the request from the first announcement, so a size of 1 means the
    // matching checksum added none.
    EXPECT_EQ(Queued().size(), 1u);
    EXPECT_EQ(m_session->m_termsReady, 1u);
    EXPECT_EQ(m_windows.Waiting("Z5_TITLE_WINDOW"), std::vector<uint32_t>{MSG_SHOW_TERMS});
}

TEST_F(Terms, FullTextIsStoredAndReadsBackWithItsChecksum) {
    // The explicit length of 24 is needed: built from the literal alone, the string would end at
    // the 0 byte after five characters.
    const std::string text("Terms\0with a zero inside", 24);
    Dispatch(96, TextMessage(TermsDeflated(text)));
    EXPECT_EQ(m_session->m_termsText, text);
    EXPECT_EQ(m_session->m_termsChecksum, Crc(text));
    EXPECT_EQ(m_session->m_termsReady, 1u);
    EXPECT_EQ(m_windows.Waiting("Z5_TITLE_WINDOW"), std::vector<uint32_t>{MSG_SHOW_TERMS});

    // Text and checksum outlast the reset, but the ready flag does not: it takes another message
    // 96 to set it again.
    m_session->Reset();
    EXPECT_EQ(m_session->m_termsText, text) << "the whole text, past its 0 byte";
    EXPECT_EQ(m_session->m_termsChecksum, Crc(text));
    EXPECT_EQ(m_session->m_termsReady, 0u);
}

TEST_F(Terms, FormsAndStreamsThatChangeNothing) {
    const Bytes good = TermsDeflated("Some terms of use, long enough to cut.");
    Bytes damaged = good;
    damaged[damaged.size() / 2] ^= 0x55;
    // The last byte belongs to the Adler-32 checksum that closes a zlib stream, so the trailer is
    // damaged as well as the data in the middle.
    damaged[damaged.size() - 1] ^= 0x55;
    // Six bytes are the four of the Adler-32 trailer and the last two of the deflate data, so the
    // stream never reaches its end.
    const Bytes shortStream(good.begin(), good.end() - 6);
    struct Case {
        const char* name;
        Bytes body;
    } cases[] = {
        {"form 2", {2, 0, 0, 0, 0}},
        {"damaged stream", TextMessage(damaged)},
        {"stream cut short", TextMessage(shortStream)},
        {"not zlib at all", TextMessage({1, 2, 3, 4})},
        {"length past the message", {1, 0, 200, 1, 2}},
    };
    for (const Case& c : cases) {
        // Each case gets its own fresh state, and the snapshot is taken after that, so a change
        // made by one case can't hide in the next one's comparison.
        Fresh(true);
        const std::string before = Describe();
        Dispatch(96, c.body);
        EXPECT_EQ(Describe(), before) << c.name;
    }
}

TEST_F(Terms, TextBeyond65535BytesIsKeptCut) {
    std::string text(70000, 'x');
    // Every seventh letter varies, so a cut at the wrong place or a shifted copy would show. The
    // pattern repeats every 182 bytes, which keeps the compressed form small enough for the 16-bit
    // length.
    for (size_t i = 0; i < text.size(); i += 7) text[i] = char('a' + i % 26);
    Dispatch(96, TextMessage(TermsDeflated(text)));
    ASSERT_EQ(m_session->m_termsText.size(), MAX_TERMS_TEXT);
    EXPECT_EQ(m_session->m_termsText, text.substr(0, MAX_TERMS_TEXT));
    // The checksum covers the bytes kept, not the 70,000 sent, so it agrees with the text that is
    // stored.
    EXPECT_EQ(m_session->m_termsChecksum, Crc(text.substr(0, MAX_TERMS_TEXT)));
    m_session->Reset();
    EXPECT_EQ(m_session->m_termsText.size(), MAX_TERMS_TEXT) << "the cut text reads back";

    Fresh(true);
    // A text of exactly the limit must come through whole.
    const std::string exact(MAX_TERMS_TEXT, 'e');
    Dispatch(96, TextMessage(TermsDeflated(exact)));
    EXPECT_EQ(m_session->m_termsText, exact);
}

TEST_F(Terms, LauncherLogInIgnoresTheTerms) {
    m_session->m_launcherLogin = 1;
    const std::string before = Describe();
    Dispatch(96, {0, 0, 0, 0, 9});
    Dispatch(96, TextMessage(TermsDeflated("x")));
    EXPECT_EQ(Describe(), before);
}

TEST_F(Terms, FilesThatGiveNoText) {
    struct Case {
        const char* name;
        // The checksums here are arbitrary numbers, not CRCs of the text: loading hands back the
        // stored value without comparing it.
        Bytes file;
        uint32_t checksum;
        std::string text;
        // True means the file could be read, not that it held a text. A length of 9 with three
        // bytes behind it still returns true, with checksum 0 and no text.
        bool read = true;
    } cases[] = {
        {"whole", FileBytes(5, 3, "abc"), 5, "abc"},
        {"trailing bytes", FileBytes(5, 2, "abc"), 5, "ab"},
        {"length 0", FileBytes(6, 0, ""), 6, ""},
        {"negative length", FileBytes(7, -4, "abcd"), 7, ""},
        {"length past the file", FileBytes(8, 9, "abc"), 0, ""},
        {"longer than any valid file", FileBytes(9, 65536, std::string(65536, 'z')), 0, "", false},
        {"under 8 bytes", {1, 0, 0, 0, 3, 0, 0}, 0, ""},
        {"empty", {}, 0, ""},
    };
    // One session serves all the cases, so each load must also replace what the last one left: the
    // 7 from the negative length has to become 0 in the next case.
    for (const Case& c : cases) {
        ASSERT_TRUE(plat::WriteFileAtomic(STIPULATION_FILE, c.file.data(), c.file.size()));
        EXPECT_EQ(m_session->LoadStipulation(), c.read) << c.name;
        EXPECT_EQ(m_session->m_termsChecksum, c.checksum) << c.name;
        EXPECT_EQ(m_session->m_termsText, c.text) << c.name;
    }
    plat::RemoveFile(STIPULATION_FILE);
    // A missing file returns false, where an empty one returned true.
    EXPECT_FALSE(m_session->LoadStipulation());
    EXPECT_EQ(m_session->m_termsChecksum, 0u);
}

// No valid file is longer than its header and 65,535 bytes of text: a longer
// one, and one without end, read as damaged at once.
TEST_F(Terms, AFileLongerThanAnyValidOneReadsAsDamaged) {
    const Bytes longest = FileBytes(5, 65535, std::string(65535, 'a'));
    ASSERT_TRUE(plat::WriteFileAtomic(STIPULATION_FILE, longest.data(), longest.size()));
    EXPECT_TRUE(m_session->LoadStipulation());
    EXPECT_EQ(m_session->m_termsText.size(), 65535u);
    // The header's length of 3 is sound and "abc" is there, so it is the file's total size that
    // gets it refused; a few trailing bytes alone are accepted.
    const Bytes longer = FileBytes(5, 3, "abc" + std::string(70000, 'z'));
    ASSERT_TRUE(plat::WriteFileAtomic(STIPULATION_FILE, longer.data(), longer.size()));
    EXPECT_FALSE(m_session->LoadStipulation());
    EXPECT_EQ(m_session->m_termsChecksum, 0u);
    EXPECT_EQ(m_session->m_termsText, "");
    plat::RemoveFile(STIPULATION_FILE);
    // Reading /dev/zero never meets an end of file, so this load returns only if the read itself
    // is bounded. The earlier file must be gone first, as create_symlink throws when the name is
    // taken.
    std::filesystem::create_symlink("/dev/zero", STIPULATION_FILE);
    EXPECT_FALSE(m_session->LoadStipulation());
    EXPECT_EQ(m_session->m_termsText, "");
    plat::RemoveFile(STIPULATION_FILE);
}

TEST_F(Terms, SaveThatCannotWriteKeepsTheOldFile) {
    m_session->m_termsChecksum = 3;
    m_session->m_termsText = "old";
    ASSERT_TRUE(m_session->SaveStipulation());
    // The checksum is saved as the session holds it: 3 goes into the file, not the CRC of "old".
    const Bytes expected = FileBytes(3, 3, "old");
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(plat::ReadWholeFile(STIPULATION_FILE, bytes));
    EXPECT_EQ(bytes, expected);
    // Where the file should go stands a folder: nothing is written, and it says so.
    plat::RemoveFile(STIPULATION_FILE);
    ASSERT_TRUE(plat::CreateDirectories(STIPULATION_FILE));
    EXPECT_FALSE(m_session->SaveStipulation());
    EXPECT_TRUE(plat::DirectoryExists(STIPULATION_FILE));
    // The folder has to go, or it would stand in the way of later writes to the same path.
    rmdir(STIPULATION_FILE);
}

// Seeds of the terms-file fuzz target: files as the client writes them, and a
// compressed text ('z' first). With QM_REFRESH_GOLDEN=1 this rewrites them.
TEST(TermsSeeds, FuzzSeedsAreFilesTheClientWrites) {
    const Bytes compressed = TermsDeflated("Terms of use.");
    std::string longText;
    // The two bytes above 0x7F put non-ASCII text into the seed. The space after \xA0 also ends
    // the escape, which would otherwise take in any hex digits that followed.
    for (int i = 0; i < 60; ++i) longText += "Article " + std::to_string(i) + ": \x82\xA0 play fair.\r\n";
    // Kept in a variable for the cut_text seed, which drops the last four bytes: its header still
    // says 13 while only nine bytes of text remain.
    const Bytes full = EncodeTermsFile(Crc("Terms of use."), "Terms of use.");
    struct Seed {
        const char* name;
        Bytes bytes;
    } seeds[] = {
        {"text", EncodeTermsFile(Crc("Terms of use."), "Terms of use.")},
        {"no_text", EncodeTermsFile(0, "")},
        {"compressed", Cat2({'z'}, compressed)},
        {"long_text", EncodeTermsFile(Crc(longText), longText)},
        {"wrong_checksum", EncodeTermsFile(Crc("other"), "Terms of use.")},
        {"cut_text", Bytes(full.begin(), full.end() - 4)},
        {"compressed_long", Cat2({'z'}, TermsDeflated(longText))},
        {"compressed_cut", Cat2({'z'}, Bytes(compressed.begin(), compressed.end() - 3))},
    };
    for (const auto& seed : seeds) EXPECT_TRUE(qmtest::MatchesFuzzSeed("terms_file", seed.name, seed.bytes));
}

}  // namespace
