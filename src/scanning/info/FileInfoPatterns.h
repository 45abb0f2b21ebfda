#pragma once
// The compiled patterns of the HTML, PDF and Ogg readers, built once on first use
// and read-only afterwards (safe on the scan worker).

namespace quorbis {

class BytePattern;

const BytePattern &HtmlTitlePattern();
const BytePattern &HtmlBasePattern();
const BytePattern &HtmlMetaPattern();
const BytePattern &PdfInfoPattern();
const BytePattern &PdfKeyValuePattern();
const BytePattern &OggCommentHeaderPattern();

} // namespace quorbis
