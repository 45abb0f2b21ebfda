// Compiles a PCRE2 pattern once and searches bytes with it, handing back the groups as views into
// the subject, which must outlive them. The code unit width has to be defined before pcre2.h is
// included, since it makes the plain function names mean the 8-bit ones.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "scanning/info/BytePattern.h"

#include "shell/ErrorReport.h"

#include <pcre2.h>

namespace quorbis {

void BytePattern::CodeFree::operator()(pcre2_real_code_8 *code) const
{
    pcre2_code_free(code);
}

BytePattern::BytePattern(const char *pattern)
{
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    // No options are set, so the pattern is not put in UTF mode by the call and subjects need not
    // be valid UTF-8.
    m_code.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED, 0, &error,
                               &errorOffset, nullptr));
    if (!m_code)
        throw QrbError(QStringLiteral("Pattern does not compile at %1: %2")
                           .arg(errorOffset)
                           .arg(QString::fromLatin1(pattern)));
    // JIT is only a speed-up; the interpreter gives the same matches.
    (void)pcre2_jit_compile(m_code.get(), PCRE2_JIT_COMPLETE);
}

BytePattern::~BytePattern() = default;

bool BytePattern::Find(QByteArrayView subject, qsizetype offset, Match &match) const
{
    struct DataFree {
        void operator()(pcre2_match_data *data) const { pcre2_match_data_free(data); }
    };
    // Made anew for each call, so searches with one pattern share just the compiled code.
    const std::unique_ptr<pcre2_match_data, DataFree> data(
        pcre2_match_data_create_from_pattern(m_code.get(), nullptr));
    if (!data)
        throw std::bad_alloc();
    // An empty view may carry no pointer; PCRE2 wants one even for zero bytes.
    static const char empty = 0;
    const char *bytes = subject.data() ? subject.data() : &empty;
    // The whole subject is passed with a start offset, so lookbehinds see the bytes before it and
    // positions count from the subject's start.
    const int found = pcre2_match(m_code.get(), reinterpret_cast<PCRE2_SPTR>(bytes),
                                  static_cast<PCRE2_SIZE>(subject.size()), static_cast<PCRE2_SIZE>(offset), 0,
                                  data.get(), nullptr);
    // Errors, such as an offset past the end, count as no match.
    if (found <= 0)
        return false;
    const PCRE2_SIZE *vector = pcre2_get_ovector_pointer(data.get());
    match.groups.clear();
    // Every group of the pattern gets a slot; those past the last set one stay empty.
    const auto groupCount = static_cast<int>(pcre2_get_ovector_count(data.get()));
    for (int i = 0; i < groupCount; ++i) {
        const PCRE2_SIZE begin = vector[2 * i];
        const PCRE2_SIZE end = vector[2 * i + 1];
        // With (a)|(b)|(c) on "b", found is 3 and groupCount 4: group 1 is unset and group 3 lies
        // past found, so both stay empty.
        if (i >= found || begin == PCRE2_UNSET || end < begin)
            match.groups << QByteArrayView();
        else
            match.groups << subject.sliced(static_cast<qsizetype>(begin), static_cast<qsizetype>(end - begin));
    }
    match.end = static_cast<qsizetype>(vector[1]);
    return true;
}

} // namespace quorbis
