#pragma once
// A search index file read in place (SearchIndexFormat): every count, offset and
// length is checked, and the checksum, before anything is read from it, so a damaged
// or cut file is refused whole instead of being half trusted.

#include "search/SearchIndexFormat.h"

#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quorbis {

class SearchIndexReader {
public:
    // Checks bytes (which must stay valid while the reader is used, and start on an
    // 8-byte boundary): the header, the records and the names; false with Problem()
    // set when anything is out of place.
    bool Parse(QByteArrayView bytes);
    // The parts a search reads only for some criteria, checked the same way when it
    // does; their accessors below are for use only after a check returned true.
    enum Part : unsigned { DetailsPart = 1, IdsPart = 2, TextsPart = 4 };
    bool CheckParts(unsigned parts);
    const QString &Problem() const { return m_problem; }

    const SearchIndexFormat::Header &Head() const { return *m_header; }
    QByteArrayView CataloguePath() const { return Bytes(SearchIndexFormat::secPath); }
    QByteArrayView ChangeCount() const { return Bytes(SearchIndexFormat::secCounter); }

    std::span<const SearchIndexFormat::Record> Records() const { return m_records; }
    std::uint32_t RootCount() const { return m_header->RootCount; }
    const SearchIndexFormat::Details &DetailsAt(std::uint32_t position) const { return m_details[position]; }
    QByteArrayView Name(const SearchIndexFormat::Record &record) const
    {
        return m_names.sliced(record.NameOffset, record.NameLength);
    }
    // The record position of the entry with that ID.
    std::optional<std::uint32_t> PositionOf(std::int32_t id) const;

    std::span<const SearchIndexFormat::TextDoc> Docs() const { return m_docs; }
    // The first doc whose record lies at position or after it.
    std::uint32_t FirstDocFrom(std::uint32_t position) const;
    struct DocTexts {
        QByteArrayView Comment;
        QByteArrayView Properties;
        QByteArrayView Cached;
    };
    DocTexts Texts(const SearchIndexFormat::TextDoc &doc) const;

    // The docs that hold every one of keys (sorted, without repeats; at least one),
    // rising. False when a posting list is malformed.
    bool DocsWithAll(const std::vector<std::uint64_t> &keys, std::vector<std::uint32_t> &docs) const;

private:
    QByteArrayView Bytes(SearchIndexFormat::Section section) const;
    bool Fail(const char *problem);
    bool CheckSections(QByteArrayView bytes);
    bool SectionIntact(SearchIndexFormat::Section section) const;
    bool CheckRecords();
    bool CheckIds();
    bool CheckDocs();
    bool CheckTrigrams();
    const SearchIndexFormat::Trigram *FindTrigram(std::uint64_t key) const;
    bool Decode(const SearchIndexFormat::Trigram &trigram, std::vector<std::uint32_t> &docs) const;

    QByteArrayView m_bytes;
    const SearchIndexFormat::Header *m_header = nullptr;
    std::span<const SearchIndexFormat::Record> m_records;
    std::span<const SearchIndexFormat::Details> m_details;
    QByteArrayView m_names;
    std::span<const SearchIndexFormat::IdSlot> m_ids;
    std::span<const SearchIndexFormat::TextDoc> m_docs;
    QByteArrayView m_texts;
    std::span<const SearchIndexFormat::Trigram> m_trigrams;
    QByteArrayView m_postings;
    QString m_problem;
};

} // namespace quorbis
