#include "search/SearchFilter.h"

#include "search/FindTextContext.h"

#include <cmath>

namespace quorbis {

namespace {

constexpr std::int64_t kKilobyte = 1024;

bool IsAscii(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// As the mask test trims a name and a mask: blanks and control characters at both ends.
QByteArrayView TrimmedBytes(QByteArrayView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 32)
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32)
        --end;
    return text.sliced(begin, end - begin);
}

char FoldAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The mask rule of MatchMask on ASCII bytes, mask already folded: the same steps,
// so that both agree on every name (an ASCII name only meets ASCII masks here, and
// no character outside ASCII folds onto one inside it then).
bool MatchFrom(QByteArrayView name, qsizetype ni, QByteArrayView mask, qsizetype mi)
{
    while (ni < name.size() && mi < mask.size()) {
        const char c = mask[mi];
        if (c == '*') {
            if (mi == mask.size() - 1)
                break;
            ++mi;
            // A try that starts on a character the mask's next letter does not
            // match fails at once: those are passed over.
            const char next = mask[mi];
            const bool literal = next != '*' && next != '?';
            for (qsizetype k = ni; k < name.size(); ++k)
                if ((!literal || FoldAscii(name[k]) == next) && MatchFrom(name, k, mask, mi))
                    return true;
            return false;
        }
        if (c != '?' && c != FoldAscii(name[ni]))
            return false;
        ++ni;
        ++mi;
    }
    return (ni == name.size() && mi == mask.size()) || mask.sliced(mi) == QByteArrayView("*");
}

bool MatchesAsciiMasks(QByteArrayView name, const std::vector<QByteArray> &masks)
{
    const QByteArrayView trimmed = TrimmedBytes(name);
    for (const QByteArray &mask : masks)
        if (MatchFrom(trimmed, 0, mask, 0))
            return true;
    return false;
}

std::vector<QByteArray> AsciiMasks(const QStringList &masks)
{
    std::vector<QByteArray> result;
    for (const QString &mask : masks) {
        QByteArray bytes = TrimmedBytes(mask.toLatin1()).toByteArray();
        for (char &c : bytes)
            c = FoldAscii(c);
        result.push_back(bytes);
    }
    return result;
}

} // namespace

SearchFilter::SearchFilter(const TSearchingParams &params) : m_params(params)
{
    if (params.FileSize > 0) {
        m_sizeFrom = std::max(0, params.FileSizeFrom) * kKilobyte;
        m_sizeUpto = std::max(0, params.FileSizeUpto) * kKilobyte;
    }
    m_asciiMasks = std::all_of(params.IncludeMasks.cbegin(), params.IncludeMasks.cend(), IsAscii)
                   && std::all_of(params.ExcludeMasks.cbegin(), params.ExcludeMasks.cend(), IsAscii);
    if (m_asciiMasks) {
        m_include = AsciiMasks(params.IncludeMasks);
        m_exclude = AsciiMasks(params.ExcludeMasks);
    }
}

bool SearchFilter::Passes(const SearchEntry &entry, const QString &name) const
{
    return MasksPass(name) && PassesRest(entry);
}

bool SearchFilter::MasksPass(const QString &name) const
{
    if (!m_params.IncludeMasks.isEmpty() && !MatchesMasks(name, m_params.IncludeMasks))
        return false;
    return m_params.ExcludeMasks.isEmpty() || !MatchesMasks(name, m_params.ExcludeMasks);
}

bool SearchFilter::PassesName(QByteArrayView name, bool ascii) const
{
    if (m_params.IncludeMasks.isEmpty() && m_params.ExcludeMasks.isEmpty())
        return true;
    if (!ascii || !m_asciiMasks)
        return MasksPass(QString::fromUtf8(name));
    if (!m_include.empty() && !MatchesAsciiMasks(name, m_include))
        return false;
    return m_exclude.empty() || !MatchesAsciiMasks(name, m_exclude);
}

bool SearchFilter::PassesRest(const SearchEntry &entry) const
{
    if (m_sizeFrom > 0 && entry.FileSize < m_sizeFrom)
        return false;
    if (m_sizeUpto > 0 && entry.FileSize > m_sizeUpto)
        return false;
    return PassesDate(entry.Date) && PassesAttach(entry.AttachType);
}

bool SearchFilter::PassesDate(DateTime date) const
{
    if (m_params.FileDate <= 0)
        return true;
    // The lower bound is the start of its day; the upper bound is rounded up to a
    // whole day, so a bound at midnight leaves out the rest of that day.
    if (m_params.FileDateFrom > 0 && date < std::floor(m_params.FileDateFrom))
        return false;
    return !(m_params.FileDateUpto > 0 && date > std::ceil(m_params.FileDateUpto));
}

bool SearchFilter::PassesAttach(char attachType) const
{
    switch (m_params.AttachType) {
    case saNone: return attachType == atNone;
    case saSound: return attachType == atSound;
    case saImage: return attachType == atImage;
    case saText: return attachType == atText;
    default: return true;
    }
}

bool SearchFilter::FindIn(QByteArrayView text, const QString &noteFormat, QString &note) const
{
    QString excerpt;
    if (!FindTextContext(text, m_params.Content, m_params.MatchCase, m_params.WholeWord, excerpt))
        return false;
    note = noteFormat.isEmpty() ? QString() : noteFormat.arg(excerpt);
    return true;
}

} // namespace quorbis
