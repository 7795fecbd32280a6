#pragma once

#include <string>
#include <string_view>

namespace tabulon {

// Page contents and the invoice XML are compressed at zlib's fastest level: on a 10,000-line
// invoice the default level took twice the time for about a fifth fewer bytes.
inline constexpr int PDF_DEFLATE_LEVEL = 1;

// `data` as a zlib stream for /FlateDecode, in one pass and without a buffer of the input's
// size beside it. Throws LayoutError with `what` (e.g. "Der Inhalt einer Rechnungsseite") when
// zlib fails.
std::string _pdf_deflate(std::string_view data, const char* what);

}  // namespace tabulon
