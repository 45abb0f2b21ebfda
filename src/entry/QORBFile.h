#pragma once
// The in-memory entry record and its owning list. Records come from one
// process-wide pool and go back to it, so that listing thousands of entries does
// not allocate one object per row.

#include "shell/ShrUtils.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace quorbis {

constexpr std::uint32_t faReadOnly = 0x01;
constexpr std::uint32_t faHidden = 0x02;
constexpr std::uint32_t faSysFile = 0x04;
constexpr std::uint32_t faDirectory = 0x10;
constexpr std::uint32_t faArchive = 0x20;
constexpr std::uint32_t faEncrypted = 0x40;
constexpr std::uint32_t faNormal = 0x80;
constexpr std::uint32_t faCompressed = 0x800;
constexpr std::uint32_t faUnreadable = 0x10000;
constexpr std::uint32_t faVolume = 0x20000;

constexpr char atNone = 0;
constexpr char atImage = 'I';
constexpr char atSound = 'S';
constexpr char atText = 'T';

class TQORBFile;

// Returns a record to the pool when its owner lets go of it.
struct FileReleaser {
    void operator()(TQORBFile *file) const;
};
using FilePtr = std::unique_ptr<TQORBFile, FileReleaser>;

// Owners hold records as FilePtr from Acquire; the releaser recycles them.
class TQORBFile {
public:
    // Takes a reset record from the pool (or makes one) with the given ID. Any thread.
    static FilePtr Acquire(std::int32_t id = -1);
    // Records held by the pool right now (for tests and statistics).
    static std::size_t PoolSize();

    void Reset();
    // Appends "name=value", after CR LF when the text is not empty; nothing when
    // either is empty.
    void AddProperty(const QString &name, const QString &value);
    // Frees the buffer; above 0 provides a new one of exactly size bytes.
    void SetAttachSize(std::int32_t size);
    std::int32_t AttachSize() const { return static_cast<std::int32_t>(AttachData.size()); }
    bool IsFolder() const { return (Attributes & faDirectory) != 0; }

    std::int32_t ID = -1;
    QByteArray AttachData;
    QString SearchNote; // where a search found its text; never stored
    bool InUse = false;
    std::int32_t ParentID = 0;
    std::uint32_t Attributes = faNormal;
    DateTime Created = 0;
    DateTime Modified = 0;
    DateTime Accessed = 0;
    std::int64_t FileSize = 0;
    char AttachType = atNone;
    QString Name;
    QString Comment;
    QString Properties;

};

// An ordered list of records that it owns; removing a record returns it to the pool.
class TQORBFileList {
public:
    void Clear() { m_items.clear(); }
    int Count() const { return static_cast<int>(m_items.size()); }
    void Add(FilePtr file) { m_items.push_back(std::move(file)); }
    void Delete(int index);
    TQORBFile &Items(int index) const;
    FilePtr Take(int index);
    // Folders first, then names in the locale's case-insensitive order.
    void Sort();

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::vector<FilePtr> m_items;
};

// "IMAGE", "SOUND", "TEXT" or "".
QString AttachTypeToText(char attachType);
// Six characters r h s a c e, '-' for a clear bit; "??????" for an unreadable file.
QString AttributesToText(std::uint32_t attributes);

} // namespace quorbis
