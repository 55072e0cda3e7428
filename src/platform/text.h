#pragma once

#include <QString>
#include <string>
#include <string_view>

// Between the core's UTF-8 texts and Qt's strings. Paths keep their own bytes instead
// (QFile::encodeName and decodeName).
namespace cineshelf {

inline QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string ToUtf8(const QString& text) { return text.toStdString(); }

}  // namespace cineshelf
