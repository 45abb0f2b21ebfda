#pragma once
// The compiled patterns of the HTML, PDF and Ogg readers, built once on first use
// and read-only afterwards (safe on the scan worker).

class TBytePattern;

const TBytePattern &HtmlTitlePattern();
const TBytePattern &HtmlBasePattern();
const TBytePattern &HtmlMetaPattern();
const TBytePattern &PdfInfoPattern();
const TBytePattern &PdfKeyValuePattern();
const TBytePattern &OggCommentHeaderPattern();
