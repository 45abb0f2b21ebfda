/*
 * Builds small PE programs from resource scripts with the MinGW tools and compares the property
 * lines that ReadEXEInfo adds with a fixed list. BuildProgram writes the script, compiles it to an
 * object and links that alone into a program, whose path goes to InfoTest::Run. The same path is
 * then overwritten with shortened or foreign bytes to see how the reader ends on broken input.
 */
#include "InfoTestUtil.h"
#include "scanning/info/FileInfoReaders.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace quorbis;

namespace {

// Two string blocks compete here, and the Translation pairs decide between them. The first pair,
// 0x409 and 1200, is 0409 and 04B0 in hex and so names the second block, though "040704E4" stands
// first in the file. InternalName is blank and gets no line.
const char kResource[] = R"(1 VERSIONINFO
FILEVERSION 5,1,2600,2180
PRODUCTVERSION 5,1,2600,2180
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040704E4"
    BEGIN
      VALUE "CompanyName", "Wrong block\0"
    END
    BLOCK "040904B0"
    BEGIN
      VALUE "Comments", "Last\0"
      VALUE "CompanyName", "Quorbis Test Works\0"
      VALUE "FileDescription", "Sample program\0"
      VALUE "InternalName", "\0"
      VALUE "LegalCopyright", "\251 Nobody\0"
    END
  END
  BLOCK "VarFileInfo"
  BEGIN
    VALUE "Translation", 0x409, 1200, 0x407, 1252
  END
END
)";

// A PE program with the version resource above, made by windres and ld.
QString BuildProgram(const QString &folder, const char *resource)
{
    const QString rc = folder + QStringLiteral("/v.rc");
    TestSupport::WriteFile(rc, resource);
    const QString object = folder + QStringLiteral("/v.o");
    const QString program = folder + QStringLiteral("/setup.EXE");
    // The script holds no directives, so cat stands in for the C preprocessor and no compiler is
    // needed. EXPECT is used because ASSERT cannot return from a function with a result.
    EXPECT_EQ(TestSupport::Run(QStringLiteral("x86_64-w64-mingw32-windres"),
                               {QStringLiteral("--preprocessor=cat"), QStringLiteral("-O"), QStringLiteral("coff"),
                                QStringLiteral("-o"), object, rc}),
              0);
    // The object has only resources and no code, so the entry point is given as 0 instead of a
    // start symbol.
    EXPECT_EQ(TestSupport::Run(QStringLiteral("x86_64-w64-mingw32-ld"),
                               {QStringLiteral("-o"), program, object, QStringLiteral("-e"), QStringLiteral("0")}),
              0);
    return program;
}

TEST(ExeInfoTest, VersionAndStringsOfTheFirstTranslation)
{
    const QString program = BuildProgram(TestSupport::NewFolder(QStringLiteral("exe")), kResource);
    const QList<PropertyLine> lines = InfoTest::Run(ReadEXEInfo, program);
    // The order is the reader's own: Comments comes last here although it is the first value of
    // its block.
    const QList<PropertyLine> expected = {
        {QStringLiteral("Version"), QStringLiteral("5.1.2600.2180")},
        {QStringLiteral("Company Name"), QStringLiteral("Quorbis Test Works")},
        {QStringLiteral("File Description"), QStringLiteral("Sample program")},
        {QStringLiteral("Legal Copyright"), QStringLiteral("© Nobody")},
        {QStringLiteral("Comments"), QStringLiteral("Last")}};
    EXPECT_EQ(lines, expected);

    // Every cut of the file stops quietly with at most what the whole file gives.
    const QByteArray whole = TestSupport::ReadFile(program);
    // Steps of 97 bytes are not aligned to the file's structures, so the cuts fall inside headers
    // and strings as well as between them.
    for (qsizetype size = 0; size < whole.size(); size += 97) {
        TestSupport::WriteFile(program, whole.left(size));
        EXPECT_LE(InfoTest::Run(ReadEXEInfo, program).size(), expected.size()) << size;
    }
}

TEST(ExeInfoTest, WithoutTranslationOnlyTheVersion)
{
    const QString program = BuildProgram(TestSupport::NewFolder(QStringLiteral("exe-nt")), R"(1 VERSIONINFO
FILEVERSION 1,2,3,4
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040904B0"
    BEGIN
      VALUE "CompanyName", "Unreached\0"
    END
  END
END
)");
    // The string block is there, but without a Translation value nothing selects it.
    EXPECT_EQ(InfoTest::Run(ReadEXEInfo, program), (QList<PropertyLine>{{QStringLiteral("Version"), QStringLiteral("1.2.3.4")}}));
    // Not a program at all.
    TestSupport::WriteFile(program, QByteArray("MZ") + QByteArray(200, '\xFF'));
    // The header offset at 0x3C reads FFFFFFFF, far beyond these 202 bytes.
    EXPECT_TRUE(InfoTest::Run(ReadEXEInfo, program).isEmpty());
}

} // namespace
