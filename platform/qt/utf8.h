#pragma once

#include <string>
#include <string_view>

#include <QString>

// The window classes hold texts as UTF-8 bytes; Qt holds them as QString.
namespace backend::qt {

inline QString FromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string ToUtf8(const QString& text) { return text.toUtf8().toStdString(); }

}  // namespace backend::qt
