// Conversion between the programs' ANSI texts and the toolkit's strings.
#include <cstring>

#include "platform/ansi.h"
#include "platform/qt/internal.h"

namespace platform::detail {
namespace {

QString Decode(const char* bytes, size_t size) {
    QString text(static_cast<qsizetype>(size), Qt::Uninitialized);
    QChar* out = text.data();
    for (size_t i = 0; i < size; ++i)
        out[i] = QChar(static_cast<char16_t>(AnsiToUnicode(static_cast<unsigned char>(bytes[i]))));
    return text;
}

}  // namespace

QString ToQt(const char* text) { return text ? Decode(text, std::strlen(text)) : QString(); }

QString ToQt(const std::string& text) { return Decode(text.data(), text.size()); }

std::string FromQt(const QString& text) {
    std::string bytes(static_cast<size_t>(text.size()), '?');
    for (qsizetype i = 0; i < text.size(); ++i) {
        unsigned char byte;
        if (UnicodeToAnsi(text[i].unicode(), byte)) bytes[static_cast<size_t>(i)] = static_cast<char>(byte);
    }
    return bytes;
}

bool FitsAnsi(const QString& text) {
    unsigned char byte;
    for (QChar c : text)
        if (!UnicodeToAnsi(c.unicode(), byte)) return false;
    return true;
}

}  // namespace platform::detail
