/*
 * Checks the test a program folder must pass at startup: it has to exist, be prepared with
 * asdb.dat, and have that file free of another process's lock. Each test calls CheckProgramFolder
 * on a folder of its own, before and after the condition changes where that matters.
 */
#include "shell/StartupCheck.h"
#include "support/TestSupport.h"

#include <QFile>
#include <fcntl.h>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <sys/file.h>
#include <unistd.h>

using namespace quorbis;

namespace {

TEST(StartupCheckTest, FreshFolderIsPreparedAndOldCheckFileEmptied)
{
    const QString folder = TestSupport::NewFolder(QStringLiteral("fresh"));
    EXPECT_FALSE(CheckProgramFolder(folder)); // nothing placed there yet
    PrepareProgramFolder(folder);
    TestSupport::WriteFile(folder + QStringLiteral("/asdb.chk"), QByteArray("left over"));
    EXPECT_TRUE(CheckProgramFolder(folder));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/asdb.dat")));
    EXPECT_EQ(QFile(folder + QStringLiteral("/asdb.chk")).size(), 0);
}

TEST(StartupCheckTest, StartFileHeldByAnotherProgramFailsTheCheck)
{
    const QString folder = TestSupport::NewFolder(QStringLiteral("held"));
    PrepareProgramFolder(folder);
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/asdb.dat"));
    // A child process holds the file locked, as a running program holding it open would.
    int ready[2];
    // The pipe orders the two processes: the child writes its byte after flock returns, so the
    // parent's blocking read ends once the lock attempt is over.
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = ::open(path.constData(), O_RDWR);
        ::flock(fd, LOCK_EX);
        (void)::write(ready[1], "x", 1);
        ::pause();
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    EXPECT_FALSE(CheckProgramFolder(folder));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // The kernel drops the lock when the killed child's descriptors close, and waitpid makes sure
    // the child has ended, so the same folder passes now.
    EXPECT_TRUE(CheckProgramFolder(folder));
}

TEST(StartupCheckTest, MissingFolderFailsTheCheck)
{
    EXPECT_FALSE(CheckProgramFolder(QStringLiteral("/nonexistent/quorbis/home")));
}

} // namespace
