#pragma once
// A catalogue rebuilt by the engine's own backup and restore: every record it can
// still read, written into a new file with fresh pages. Runs in this process; the
// validation child calls it (see CatalogueValidation), so that a stop kills it.

#include <QByteArray>
#include <QString>

namespace quorbis {

struct EngineRebuildResult {
    bool ok = false;
    QString failure; // the engine's words when !ok
};

// Backs source up into backupFile, then restores that into target (which must not
// exist). user and password are the engine's. Leaves backupFile behind for the caller.
EngineRebuildResult RebuildThroughBackup(const QByteArray &source, const QByteArray &backupFile,
                                         const QByteArray &target, const QByteArray &user,
                                         const QByteArray &password);

// Puts the top of the tree (the row every top-level entry points to) back into a
// mended or rebuilt catalogue that lost it with a damaged page: without it nothing
// can be added at the top. "" when it is there, else the engine's words.
QString RestoreTopRow(const QByteArray &catalogue, const QByteArray &user, const QByteArray &password);

} // namespace quorbis
