/*
 * Holds each search pattern as a function-local static, which C++ initializes once even when
 * threads race for the first call; callers share the returned reference.
 */
#include "scanning/info/FileInfoPatterns.h"

#include "scanning/info/BytePattern.h"

namespace quorbis {

const BytePattern &HtmlTitlePattern()
{
    static const BytePattern pattern("(?is)<title>(.*?)</title>");
    return pattern;
}

const BytePattern &HtmlBasePattern()
{
    static const BytePattern pattern("(?is)<base\\s*href\\s*=\\s*\"?(.*?)\"?\\s*>");
    return pattern;
}

const BytePattern &HtmlMetaPattern()
{
    static const BytePattern pattern("(?is)<meta\\s*name\\s*=\\s*\"?(.*?)\"?\\s*content\\s*=\\s*\"?(.*?)\"?\\s*>");
    return pattern;
}

// Group 1 is the dictionary's content between << and >>, group 2 the key that qualified it.
const BytePattern &PdfInfoPattern()
{
    static const BytePattern pattern("(?s)<<([^<]*?(/Creator \\(|/Title \\()[^>]*?)>>");
    return pattern;
}

// (?m) lets ^ match at each line start, so keys elsewhere in a line are passed over.
const BytePattern &PdfKeyValuePattern()
{
    static const BytePattern pattern("(?m)^/(\\w+) \\((.*?)\\)");
    return pattern;
}

const BytePattern &OggCommentHeaderPattern()
{
    static const BytePattern pattern("(?s)(.*?)OggS(.+?)OggS(.+?)vorbis");
    return pattern;
}

} // namespace quorbis
