#pragma once
// A PCRE2 pattern compiled once and matched against raw bytes (8-bit code units, no
// UTF check), so binary files are searched in place without a text copy.

#include <QByteArrayView>
#include <QList>
#include <memory>

struct pcre2_real_code_8;

namespace quorbis {

class BytePattern {
public:
    // Compiles the pattern (its option head such as "(?is)" included); a pattern that
    // does not compile is a program fault and throws.
    explicit BytePattern(const char *pattern);
    ~BytePattern();
    BytePattern(const BytePattern &) = delete;
    BytePattern &operator=(const BytePattern &) = delete;

    // One match: the whole match's end and the groups as views into the subject
    // (an unset group is an empty view).
    struct Match {
        qsizetype end = 0;
        QList<QByteArrayView> groups; // groups[0] is the whole match
    };

    // Searches subject from offset; false when there is no match (or when the search
    // gives up on its backtracking limit).
    bool Find(QByteArrayView subject, qsizetype offset, Match &match) const;

private:
    struct CodeFree {
        void operator()(pcre2_real_code_8 *code) const;
    };
    std::unique_ptr<pcre2_real_code_8, CodeFree> m_code;
};

} // namespace quorbis
