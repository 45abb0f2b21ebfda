/*
 * Converts between a stream of tree nodes and a flat list of bookmarks. Load picks the layout from
 * the first number, then ReadNode takes one record at a time from a StreamReader that is shared by
 * all calls and only moves forward. A failed read is permanent and yields zeros or empty bytes, so
 * callers can check once after several reads; Load then discards everything read so far. Save
 * writes the current layout only, without nested nodes.
 */
#include "catalogue/BookmarkList.h"

#include <QtEndian>
#include <optional>

namespace quorbis {

namespace {

constexpr std::int32_t kMarker = -1;
// Six 32-bit integers; the size field in front of them is not counted.
constexpr std::int32_t kHeaderSize = 24;
constexpr std::int32_t kStateIndex = -1;
constexpr std::int32_t kBookmarkStrings = 2;

// Reads the stream front to back; any read past its end makes it fail for good.
class StreamReader {
public:
    explicit StreamReader(const QByteArray &stream) : m_stream(stream) {}

    bool Failed() const { return m_failed; }

    std::int32_t Int32()
    {
        const QByteArray bytes = Bytes(sizeof(std::int32_t));
        return m_failed ? 0 : qFromLittleEndian<std::int32_t>(bytes.constData());
    }

    std::uint8_t Byte()
    {
        const QByteArray bytes = Bytes(1);
        return m_failed ? 0 : static_cast<std::uint8_t>(bytes.front());
    }

    QByteArray Bytes(qint64 count)
    {
        // Compared with what is left rather than added to the position, so a huge count cannot
        // overflow: at position 8 of 10 bytes, a count of 4 exceeds 2 and fails.
        if (m_failed || count < 0 || count > m_stream.size() - m_position) {
            m_failed = true;
            return {};
        }
        const QByteArray bytes = m_stream.mid(m_position, count);
        m_position += count;
        return bytes;
    }

    void Fail() { m_failed = true; }

private:
    // A reference, so the stream must outlive the reader.
    const QByteArray &m_stream;
    qint64 m_position = 0;
    bool m_failed = false;
};

struct NodeRecord {
    std::int32_t ChildCount = 0;
    std::vector<QString> Strings;
};

std::optional<NodeRecord> ReadNode(StreamReader &reader, bool byteLengths)
{
    const std::int32_t headerSize = reader.Int32();
    if (headerSize < kHeaderSize) {
        reader.Fail();
        return std::nullopt;
    }
    // A header longer than 24 bytes is read whole, which skips its extra fields; the minimum
    // checked above keeps value(5), bytes 20 to 23, inside it.
    const QByteArray header = reader.Bytes(headerSize);
    if (reader.Failed())
        return std::nullopt;
    // image, selected image, state, data, child count, string count
    const auto value = [&header](int index) {
        return qFromLittleEndian<std::int32_t>(header.constData() + index * 4);
    };
    NodeRecord node;
    node.ChildCount = value(4);
    const std::int32_t stringCount = value(5);
    if (node.ChildCount < 0 || stringCount < 0) {
        reader.Fail();
        return std::nullopt;
    }
    // Each string uses up at least its length field, so a false count ends with the stream.
    for (std::int32_t i = 0; i < stringCount && !reader.Failed(); ++i) {
        const qint64 length = byteLengths ? reader.Byte() : reader.Int32();
        node.Strings.push_back(QString::fromUtf8(reader.Bytes(length)));
    }
    if (reader.Failed())
        return std::nullopt;
    return node;
}

Bookmark BookmarkOf(const NodeRecord &node)
{
    Bookmark bookmark;
    // Missing strings leave the defaults, and strings after the second are ignored.
    if (!node.Strings.empty())
        bookmark.Caption = node.Strings[0];
    if (node.Strings.size() > 1)
        bookmark.FolderId = node.Strings[1].toInt(); // 0 when not a number
    return bookmark;
}

void AppendInt32(QByteArray &stream, std::int32_t value)
{
    char bytes[sizeof(value)];
    qToLittleEndian(value, bytes);
    stream.append(bytes, sizeof(bytes));
}

void AppendString(QByteArray &stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    // The length counts UTF-8 bytes, not characters: "é" is stored with length 2.
    AppendInt32(stream, static_cast<std::int32_t>(bytes.size()));
    stream.append(bytes);
}

} // namespace

BookmarkList BookmarkList::Load(const QByteArray &stream)
{
    StreamReader reader(stream);
    std::int32_t count = reader.Int32();
    // Any negative first number counts as the marker: 3 means three nodes in the older layout,
    // while -1 followed by 3 means three in the current one.
    const bool olderLayout = count >= 0;
    if (!olderLayout)
        count = reader.Int32();
    if (reader.Failed() || count < 0)
        return {};

    BookmarkList list;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::optional<NodeRecord> node = ReadNode(reader, olderLayout);
        if (!node)
            return {};
        list.Items.push_back(BookmarkOf(*node));
        // Nested nodes are no bookmarks; they are read only to find the next one,
        // without recursion, however deep a damaged stream claims to go.
        for (std::int64_t pending = node->ChildCount; pending > 0; --pending) {
            const std::optional<NodeRecord> child = ReadNode(reader, olderLayout);
            if (!child)
                return {};
            // With two children, the first having one of its own, pending goes 2, 3, 2, 1, 0 over
            // three reads. It is 64-bit so that large child counts can add up.
            pending += child->ChildCount;
        }
    }
    return list;
}

QByteArray BookmarkList::Save() const
{
    if (Items.empty())
        return {};
    QByteArray stream;
    AppendInt32(stream, kMarker);
    AppendInt32(stream, static_cast<std::int32_t>(Items.size()));
    for (const Bookmark &bookmark : Items) {
        AppendInt32(stream, kHeaderSize);
        AppendInt32(stream, 0); // image indexes: replaced when the list is loaded
        AppendInt32(stream, 0);
        AppendInt32(stream, kStateIndex);
        AppendInt32(stream, 0); // node data
        AppendInt32(stream, 0); // children
        AppendInt32(stream, kBookmarkStrings);
        AppendString(stream, bookmark.Caption);
        AppendString(stream, QString::number(bookmark.FolderId));
    }
    return stream;
}

} // namespace quorbis
