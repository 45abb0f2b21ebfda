#include "scanning/info/FileInfoPatterns.h"

#include "scanning/info/BytePattern.h"

const TBytePattern &HtmlTitlePattern()
{
    static const TBytePattern pattern("(?is)<title>(.*?)</title>");
    return pattern;
}

const TBytePattern &HtmlBasePattern()
{
    static const TBytePattern pattern("(?is)<base\\s*href\\s*=\\s*\"?(.*?)\"?\\s*>");
    return pattern;
}

const TBytePattern &HtmlMetaPattern()
{
    static const TBytePattern pattern("(?is)<meta\\s*name\\s*=\\s*\"?(.*?)\"?\\s*content\\s*=\\s*\"?(.*?)\"?\\s*>");
    return pattern;
}

const TBytePattern &PdfInfoPattern()
{
    static const TBytePattern pattern("(?s)<<([^<]*?(/Creator \\(|/Title \\()[^>]*?)>>");
    return pattern;
}

const TBytePattern &PdfKeyValuePattern()
{
    static const TBytePattern pattern("(?m)^/(\\w+) \\((.*?)\\)");
    return pattern;
}

const TBytePattern &OggCommentHeaderPattern()
{
    static const TBytePattern pattern("(?s)(.*?)OggS(.+?)OggS(.+?)vorbis");
    return pattern;
}
