#include "platform/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

// Started with its standard streams closed, the program opens its files on
// numbers of their own: a console line written later reaches none of them.
TEST(StandardStreamsDeathTest, AClosedStreamLendsItsNumberToNoFile) {
    const std::string path = testing::TempDir() + "standard_streams_file";
    EXPECT_EXIT(
        {
            close(STDOUT_FILENO);
            close(STDERR_FILENO);
            plat::KeepStandardStreams();
            const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            plat::WriteConsoleLine("nobody reads this");
            _exit(file > STDERR_FILENO ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::fgetc(file), EOF) << "a console line went into the file";
    std::fclose(file);
    std::remove(path.c_str());
}

// A console line on a stream whose reader has gone (a pipe closed under it)
// is lost, and the program goes on.
TEST(StandardStreamsDeathTest, AStreamWhoseReaderWentOnlyFailsItsWrites) {
    EXPECT_EXIT(
        {
            int ends[2];
            if (pipe(ends) != 0) _exit(2);
            close(ends[0]);
            dup2(ends[1], STDERR_FILENO);
            close(ends[1]);
            plat::KeepStandardStreams();
            plat::WriteConsoleLine("nobody reads this");
            _exit(0);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
