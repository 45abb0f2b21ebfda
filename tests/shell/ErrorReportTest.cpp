/*
 * Pins down what a failure leaves in the error log, byte for byte, and what the user is asked. The
 * fixture deletes the log before each of its tests and installs a handler that records the
 * question and answers no, which lets Guarded pass the failure on to its caller. A yes ends the
 * process, so that test does without the fixture and runs its report in a child process.
 */
#include "shell/AppPaths.h"
#include "shell/ErrorReport.h"
#include "support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace quorbis;

namespace {

const char kInnerTag[] = "{11111111-2222-3333-4444-555555555555}";
const char kOuterTag[] = "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}";

class ErrorReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFile::remove(LogPath());
        // The handler captures this, so TearDown has to replace it before the fixture is
        // destroyed.
        SetFatalQuestionHandler([this](const QString &entry) {
            questions << entry;
            return false;
        });
    }
    void TearDown() override { SetFatalQuestionHandler({}); }
    static QString LogPath() { return AppPaths::WritableFile(QStringLiteral("errorlog.tmp")); }
    static QByteArray Log() { return TestSupport::ReadFile(LogPath()); }

    QStringList questions;
};

void Inner()
{
    Guarded(kInnerTag, [] { throw QrbError(QStringLiteral("disk on fire")); });
}

TEST_F(ErrorReportTest, FailureTwoLevelsDeepAnsweredNoTwiceWritesInnerEntryFirst)
{
    // Inner's guard logs and asks first, then lets the same failure go on, and the outer guard
    // does it all again under its own tag. One throw therefore gives two entries and two
    // questions.
    EXPECT_THROW(Guarded(kOuterTag, [] { Inner(); }), QrbError);
    const QByteArray entry = "Exception QrbError, address 0xFFFFFFFF\r\n\"disk on fire\"\r\n\r\n";
    EXPECT_EQ(Log(), entry + kInnerTag + "\r\n\r\n" + entry + kOuterTag + "\r\n\r\n");
    ASSERT_EQ(questions.size(), 2);
    EXPECT_EQ(FatalQuestionText(questions.at(0)),
              QStringLiteral("Fatal error is detected.\r\n\r\nException QrbError, address "
                             "0xFFFFFFFF\r\n\"disk on fire\"\r\n\r\n%1\r\n\r\nClose program?")
                  .arg(QLatin1String(kInnerTag)));
}

TEST_F(ErrorReportTest, FailureOfUnknownKindIsReportedAsUnknown)
{
    // An int isn't a std::exception and carries no message, so both fields read "unknown", yet the
    // caller still catches it as an int.
    EXPECT_THROW(Guarded(kInnerTag, [] { throw 42; }), int);
    EXPECT_EQ(Log(), QByteArray("Exception unknown, address 0xFFFFFFFF\r\n\"unknown\"\r\n\r\n")
                         + kInnerTag + "\r\n\r\n");
}

TEST_F(ErrorReportTest, StandardFailureCarriesItsDemangledTypeName)
{
    // With GCC and Clang the raw type name would be St12out_of_range.
    EXPECT_THROW(Guarded(kInnerTag, [] { throw std::out_of_range("index 7"); }),
                 std::out_of_range);
    EXPECT_TRUE(Log().startsWith("Exception std::out_of_range, address 0xFFFFFFFF\r\n\"index 7\""));
}

TEST_F(ErrorReportTest, FailedConsistencyCheckReportsAndGoesOn)
{
    EXPECT_TRUE(CheckConsistency(true, kInnerTag));
    EXPECT_TRUE(Log().isEmpty());
    EXPECT_FALSE(CheckConsistency(false, kInnerTag));
    EXPECT_EQ(Log(), QByteArray("Internal consistency error\r\n\r\n") + kInnerTag + "\r\n\r\n");
    // Covers both calls: the passed check asked nothing and the failed one asked once.
    EXPECT_EQ(questions.size(), 1);
}

TEST(ErrorReportDeathTest, AnswerYesEndsTheProcessWithCodeOne)
{
    const QString log = AppPaths::WritableFile(QStringLiteral("errorlog.tmp"));
    QFile::remove(log);
    // The child's memory is lost to the parent, so the log file carries the evidence across. If
    // ReportError returned, std::exit(0) would give code 0 and fail the test.
    EXPECT_EXIT(
        {
            SetFatalQuestionHandler([](const QString &) { return true; });
            ReportError(QStringLiteral("boom"), kInnerTag);
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(TestSupport::ReadFile(log), QByteArray("boom\r\n\r\n") + kInnerTag + "\r\n\r\n");
}

} // namespace
