#pragma once

#include <string>
#include <string_view>

namespace cineshelf {

// The encoding named by the XML declaration at the start of `bytes`, as written there;
// empty when the document has no declaration or the declaration names none.
std::string_view DeclaredEncoding(std::string_view bytes);

// Turns the bytes of an XML document into UTF-8 without a byte-order mark, in place.
// A byte-order mark decides (UTF-8, UTF-16 or UTF-32); without one, the encoding named by
// the XML declaration; without either, the bytes are taken as UTF-8 already. Legacy labels
// are read as the Windows code pages that the files really use (GB2312 as GB18030, Big5 as
// CP950, Shift_JIS as CP932, ISO-8859-1 as windows-1252). Bytes that are not valid in the
// encoding become U+FFFD; an encoding that iconv does not know leaves the bytes as they are.
void ConvertDocumentToUtf8(std::string& bytes);

}  // namespace cineshelf
