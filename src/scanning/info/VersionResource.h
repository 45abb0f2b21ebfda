#pragma once
// A reader of the version resource of PE programs: finds the resource in the file's
// resource tree and answers queries by path as "\", "\VarFileInfo\Translation" or
// "\StringFileInfo\040904B0\CompanyName" (keys compared without regard to case).

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <optional>

namespace quorbis {

class VersionResource {
public:
    // The version resource of the PE image held in bytes; empty when there is none.
    static QByteArrayView Find(QByteArrayView image);

    explicit VersionResource(QByteArrayView data) : m_data(data) {}

    // The binary value at path, or nothing.
    std::optional<QByteArrayView> Binary(const QString &path) const;
    // The text value at path up to its zero character, or nothing.
    std::optional<QString> Text(const QString &path) const;

private:
    struct Block {
        qsizetype begin = 0, end = 0;        // the whole block
        qsizetype valueBegin = 0;             // first byte of the value
        qsizetype valueLength = 0;            // as stored (bytes or characters)
        qsizetype childrenBegin = 0;
        bool text = false;
        QString key;
    };
    std::optional<Block> ParseBlock(qsizetype offset, qsizetype limit) const;
    std::optional<Block> Descend(const QString &path) const;

    QByteArrayView m_data;
};

} // namespace quorbis
