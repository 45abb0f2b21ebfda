// GoogleTest main for the core's tests: a Qt application object and a private,
// fresh writable folder (QUORBIS_HOME) so that no test touches the user's files.
// A test program is also the child that validates a catalogue for its tests, as
// the programs are for themselves.

#include "catalogue/CatalogueValidation.h"

#include "support/TestScope.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#ifdef QRB_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
using TestApplication = QCoreApplication;
#endif

int main(int argc, char **argv)
{
    const int childCode = quorbis::RunEngineChildIfAsked(argc, argv);
    if (childCode >= 0)
        return childCode;
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/qrbtest-XXXXXX"));
    if (!home.isValid())
        return 3;
    qputenv("QUORBIS_HOME", home.path().toUtf8());
    TestApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    quorbis::InstallTestScope();
    return RUN_ALL_TESTS();
}
