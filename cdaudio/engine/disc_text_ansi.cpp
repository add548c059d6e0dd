#include "cdaudio/engine/disc_text_ansi.h"

#include "base/ansi.h"

namespace cdaudio {
namespace {

std::u32string DecodeAnsi(std::string_view text) {
    std::u32string characters;
    for (char byte : text) characters += base::AnsiToUnicode(static_cast<unsigned char>(byte));
    return characters;
}

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

}  // namespace

std::optional<std::string> AnsiFromDiscText(std::string_view text) {
    auto characters = base::DecodeUtf8(text);
    if (!characters) characters = DecodeAnsi(text);
    std::string out;
    for (char32_t c : *characters) {
        if (IsControl(c)) return std::nullopt;
        unsigned char byte = '?';
        if (!base::UnicodeToAnsi(c, byte)) byte = '?';
        out.push_back(static_cast<char>(byte));
    }
    return out;
}

}  // namespace cdaudio
