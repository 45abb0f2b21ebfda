/*
 * Makes, finds, checks and clears away the index files of catalogues. For a build, the caller
 * passes the catalogue's identity, BuildSearchIndex reads the rows into a SearchIndexBuilder, and
 * the finished bytes reach their final name by a rename. For a search, SearchIndexFile::Open maps
 * the file, has it checked and compares the identity stored in it with the one it is given.
 * PruneSearchIndexes needs no open catalogue: it takes the path from each index and removes the
 * file when no catalogue is found there.
 */
#include "search/SearchIndexFile.h"

#include "catalogue/EngineStatement.h"
#include "catalogue/QORBContext.h"
#include "catalogue/QORBDatabase.h"
#include "scanning/FileMap.h"
#include "shell/RunControl.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace quorbis {

namespace {

// Each prepare, execute and fetch of the two statements below passes a tag of its own.
constexpr const char *kTagRowsPrepare = "{4F7A2C91-8B3E-4D15-A6C0-2E9D7B1F5A38}";
constexpr const char *kTagRowsExecute = "{B93E1D47-5A2C-4F86-8E1B-7C4A0D9F3E62}";
constexpr const char *kTagRowsFetch = "{6D2B8F13-C4E7-4A59-9B0D-1F8E3A7C5D24}";
constexpr const char *kTagTextsPrepare = "{E1C74A2D-9F38-4B6E-A5D1-3B8F0C2E7A96}";
constexpr const char *kTagTextsExecute = "{7A5F3E19-2D8C-4C47-B1E6-9A0D4F8B2C53}";
constexpr const char *kTagTextsFetch = "{C28D6B4E-1F7A-4E93-8D5C-6B2A9E0F1D47}";

// BuildSearchIndex reads these columns by number, from ID as 0 to Properties as 10, so a change
// here must be matched there. Row 0 is left out; the builder takes parent 0 for the root without
// needing a row for it.
const char kRowsSql[] = "SELECT ID, ParentID, Name, FileSize, AttachType, Created, Modified, Accessed, "
                        "Attributes, Comment, Properties FROM TBL_ENTRIES WHERE ID <> 0";
// The type asked for here has to agree with the atText test in BuildSearchIndex, which decides
// which rows are given a cached text.
const char kTextsSql[] = "SELECT ID, Attach FROM TBL_ENTRIES WHERE ID <> 0 AND AttachType = 'T' "
                         "AND Attach IS NOT NULL";

// A text column as the search reads it: decoded from UTF-8 and encoded again.
QByteArray SearchedText(TQORBContext &context, const EngineStatement &row, int column)
{
    // Bytes that are not valid UTF-8 turn into replacement characters on the way, so the index
    // holds what a text looks like after passing through QString. A null column gives an empty
    // text.
    return row.IsNull(column) ? QByteArray() : QString::fromUtf8(context.GetBlob(row.Blob(column))).toUtf8();
}

bool MakePrivateFolder(const QString &folder)
{
    // This also succeeds when the folder already exists, so what stands there still has to be
    // looked at.
    if (!QDir().mkpath(folder))
        return false;
    const QByteArray path = QFile::encodeName(folder);
    struct stat info {};
    // lstat does not follow a link, so a link in the folder's place is refused, as is a folder
    // that belongs to another user.
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return false;
    // Set in either case: a new folder gets its mode from the umask, and an older one may be open
    // to others.
    return ::chmod(path.constData(), 0700) == 0;
}

// Closes a descriptor when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int Get() const { return m_fd; }
    // Closes early so that the caller sees the result, as some file systems report a failed write
    // only here. The number is forgotten first; otherwise the destructor would close it again,
    // perhaps after it was given to another file.
    bool Close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

bool WriteAll(int fd, QByteArrayView bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // write may take fewer bytes than offered, so the loop goes on from done. An interrupting
        // signal is no failure, but a result of 0 counts as one, or the loop might not end.
        const ssize_t written = ::write(fd, bytes.data() + done, static_cast<std::size_t>(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

// Writes bytes to fileName through a new private file beside it, then one rename.
bool WriteReplacing(const QString &fileName, QByteArrayView bytes, QString &problem)
{
    // The temporary file lies in the target's folder, so the rename stays within one file system
    // and replaces an older index in one step. The random number keeps two writers apart.
    const QString temporary = QStringLiteral("%1.%2.tmp").arg(fileName).arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
    const QByteArray path = QFile::encodeName(temporary);
    // O_EXCL makes this fail when the name is taken, rather than write into an existing file.
    Descriptor fd(::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (fd.Get() < 0) {
        problem = QStringLiteral("cannot create %1: %2").arg(temporary, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    const bool written = WriteAll(fd.Get(), bytes);
    // Kept now because the close below may change errno; the message uses it when the write was
    // what failed.
    const int error = errno;
    // The close runs even after a failed write, the rename only when both went well. On failure
    // the temporary file is removed and an earlier index stays as it was.
    if (!fd.Close() || !written || ::rename(path.constData(), QFile::encodeName(fileName).constData()) != 0) {
        problem = QStringLiteral("cannot write %1: %2").arg(fileName, QString::fromLocal8Bit(std::strerror(written ? errno : error)));
        ::unlink(path.constData());
        return false;
    }
    return true;
}

} // namespace

QString DefaultSearchIndexFolder()
{
    const QString home = qEnvironmentVariable("QUORBIS_HOME");
    const QString cache = home.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
                                         : home + QStringLiteral("/cache");
    return cache.isEmpty() ? QString() : cache + QStringLiteral("/quorbis-index");
}

QString SearchIndexPath(const QString &folder, const QString &cataloguePath)
{
    // The digest is 40 hex digits whatever the path's length or characters. It cannot be turned
    // back into the path, so the file itself stores that too, for Open and PruneSearchIndexes to
    // read.
    const QByteArray hash = QCryptographicHash::hash(cataloguePath.toUtf8(), QCryptographicHash::Sha1).toHex();
    return folder + QLatin1Char('/') + QString::fromLatin1(hash) + QStringLiteral(".qix");
}

bool CurrentIdentity(TQORBDatabase &database, CatalogueIdentity &identity)
{
    const QFileInfo info(database.FileName());
    identity.Path = info.canonicalFilePath();
    struct stat status {};
    // The canonical path is empty when the file does not exist. On false, identity may already
    // have its Path replaced.
    if (identity.Path.isEmpty() || ::stat(QFile::encodeName(identity.Path).constData(), &status) != 0)
        return false;
    identity.Device = status.st_dev;
    identity.Inode = status.st_ino;
    identity.Size = status.st_size;
    // Seconds and nanoseconds in one number: 5 s and 20 ns give 5,000,000,020.
    identity.MtimeNs = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
    identity.ChangeCount = database.ChangeCount();
    return true;
}

bool BuildSearchIndex(TQORBDatabase &database, const CatalogueIdentity &identity, const QString &folder,
                      RunControl &control, QString &problem)
{
    TQORBContext *context = database.Context();
    if (context == nullptr) {
        problem = QStringLiteral("the catalogue is not open");
        return false;
    }
    // Cached texts by entry ID. They are read ahead by a statement of their own, which ends with
    // the inner block, before the rows are read.
    std::unordered_map<std::int32_t, QByteArray> cached;
    {
        EngineStatement texts;
        if (!texts.Prepare(context->Database(), context->Transaction(), kTextsSql, kTagTextsPrepare)
            || !texts.Execute(context->Transaction(), kTagTextsExecute)) {
            problem = QStringLiteral("cannot read the catalogue");
            return false;
        }
        while (texts.Fetch(kTagTextsFetch)) {
            // Tested at each row, so a stop takes effect soon. The index folder has not been
            // touched yet, so an earlier index remains.
            if (control.StopRequested()) {
                texts.CloseCursor();
                problem = QStringLiteral("stopped");
                return false;
            }
            cached.emplace(texts.Long(0), context->GetBlob(texts.Blob(1)));
        }
    }
    const std::int64_t counted = control.Read().Counter; // counted on from there
    SearchIndexBuilder builder;
    EngineStatement rows;
    if (!rows.Prepare(context->Database(), context->Transaction(), kRowsSql, kTagRowsPrepare)
        || !rows.Execute(context->Transaction(), kTagRowsExecute)) {
        problem = QStringLiteral("cannot read the catalogue");
        return false;
    }
    while (rows.Fetch(kTagRowsFetch)) {
        if (control.StopRequested()) {
            rows.CloseCursor();
            problem = QStringLiteral("stopped");
            return false;
        }
        IndexSourceRow row;
        row.ID = rows.Long(0);
        row.ParentID = rows.Long(1);
        row.FileSize = rows.Int64(3);
        row.AttachType = rows.Char(4);
        row.Created = rows.Timestamp(5);
        row.Modified = rows.Timestamp(6);
        row.Accessed = rows.Timestamp(7);
        row.Attributes = static_cast<std::uint32_t>(rows.Long(8));
        // The type is tested first, so a row of another kind is given no cached text.
        const auto text = row.AttachType == atText ? cached.find(row.ID) : cached.end();
        // The comment and properties are temporaries that live until this statement ends, which is
        // enough because Add copies them.
        builder.Add(row, rows.Text(2), SearchedText(*context, rows, 9), SearchedText(*context, rows, 10),
                    text == cached.end() ? QByteArrayView() : QByteArrayView(text->second));
        // Progress is reported every 4096 rows: with the counter at 100 before the loop, the first
        // report raises it to 4196.
        if (builder.Count() % 4096 == 0)
            control.RaiseCounter(counted + static_cast<std::int64_t>(builder.Count()));
    }
    // The builder holds its own copies, so this frees memory before Build lays out the whole file
    // in memory.
    cached.clear();
    if (!MakePrivateFolder(folder)) {
        problem = QStringLiteral("cannot make the private folder %1").arg(folder);
        return false;
    }
    return WriteReplacing(SearchIndexPath(folder, identity.Path), builder.Build(identity), problem);
}

namespace {

// The catalogue path an index file names; empty when its header or path is not sound.
QString IndexedCataloguePath(const QString &fileName)
{
    using namespace SearchIndexFormat;
    QFile file(fileName);
    Header header{};
    if (!file.open(QIODevice::ReadOnly)
        || file.read(reinterpret_cast<char *>(&header), sizeof(header)) != static_cast<qint64>(sizeof(header)))
        return {};
    const SectionSpan span = header.Sections[secPath];
    // The span is used only after magic, version and header checksum hold, as its numbers mean
    // nothing before that. The limit of 4096 bytes bounds the read that follows.
    if (std::memcmp(header.Magic, kMagic, sizeof(kMagic)) != 0 || header.Version != kVersion
        || HeaderChecksum(header) != header.HeaderChecksum || span.Size > 4096 || !file.seek(static_cast<qint64>(span.Offset)))
        return {};
    // A file that was cut short gives fewer bytes than asked for; the size test catches that
    // before the checksum is compared.
    const QByteArray path = file.read(static_cast<qint64>(span.Size));
    if (path.size() != static_cast<qsizetype>(span.Size) || Checksum(path) != header.SectionChecksums[secPath])
        return {};
    return QString::fromUtf8(path);
}

} // namespace

int PruneSearchIndexes(const QString &folder)
{
    if (folder.isEmpty())
        return 0; // no cache folder: QDir would take the current one
    int removed = 0;
    const QDir dir(folder);
    // Temporary files end in .tmp and do not match, so one that is just being written is left
    // alone.
    for (const QString &name : dir.entryList({QStringLiteral("*.qix")}, QDir::Files | QDir::Hidden)) {
        const QString fileName = dir.filePath(name);
        const QString catalogue = IndexedCataloguePath(fileName);
        // An unsound index goes too, since it cannot name its catalogue. A catalogue that cannot
        // be reached at the moment counts as gone, and a file that could not be removed is not
        // counted.
        if ((catalogue.isEmpty() || !QFileInfo(catalogue).isFile()) && QFile::remove(fileName))
            ++removed;
    }
    return removed;
}

// Both are defined here because the header only declares FileMap, and the unique_ptr needs the
// whole type to destroy it.
SearchIndexFile::SearchIndexFile() = default;
SearchIndexFile::~SearchIndexFile() = default;

SearchIndexFile::State SearchIndexFile::Open(const QString &fileName, const CatalogueIdentity &identity,
                                             unsigned parts)
{
    // The object can be opened again: the old map goes before the file it was made from is closed.
    m_map.reset();
    m_file.close();
    m_file.setFileName(fileName);
    if (!m_file.open(QIODevice::ReadOnly)) {
        m_problem = QStringLiteral("no index yet");
        return State::Missing;
    }
    m_map = std::make_unique<FileMap>(m_file.handle(), m_file.size());
    // Soundness comes before identity, as the stored identity means nothing in a damaged file.
    // CheckParts runs only when Parse has succeeded.
    if (!m_reader.Parse(m_map->Bytes()) || !m_reader.CheckParts(parts)) {
        m_problem = QStringLiteral("index damaged (%1)").arg(m_reader.Problem());
        return State::Damaged;
    }
    const SearchIndexFormat::Header &head = m_reader.Head();
    // Device and inode reveal another file put under the same path. Size and modification time are
    // stored in the header but not compared here; the change counter below decides whether the
    // content is current.
    if (m_reader.CataloguePath() != QByteArrayView(identity.Path.toUtf8()) || head.Device != identity.Device
        || head.Inode != identity.Inode) {
        m_problem = QStringLiteral("index of another file");
        return State::Stale;
    }
    if (m_reader.ChangeCount() != QByteArrayView(identity.ChangeCount.toUtf8())) {
        m_problem = QStringLiteral("catalogue changed since the index was made");
        return State::Stale;
    }
    m_problem.clear();
    return State::Fresh;
}

bool SearchIndexFile::Intact() const
{
    // Also false while no file is mapped, as after Open returned Missing.
    return m_map && m_map->Intact();
}

} // namespace quorbis
