// The message-box half of the programs' start (the rest is plain C++ in
// user_folders.cpp).
#include <iostream>

#include "ansi.h"
#include "msgbox.h"
#include "user_folders.h"

namespace platform {
namespace {

// Folder names are UTF-8; the box shows code page 1252. A character the
// code page lacks (or a byte that is not UTF-8) shows as "?".
std::string Utf8ToAnsi(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        auto lead = static_cast<unsigned char>(text[i]);
        int length = lead < 0x80 ? 1 : lead >> 5 == 6 ? 2 : lead >> 4 == 14 ? 3 : lead >> 3 == 30 ? 4 : 0;
        char32_t character = length == 1 ? lead : length ? lead & (0x7F >> length) : 0xFFFD;
        for (int k = 1; k < length; ++k) {
            auto next = i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0;
            character = (next & 0xC0) == 0x80 ? (character << 6) | (next & 0x3F) : 0xFFFD;
        }
        unsigned char byte = '?';
        if (!UnicodeToAnsi(character, byte)) byte = '?';
        out += static_cast<char>(byte);
        i += length ? length : 1;
    }
    return out;
}

}  // namespace

bool EnterUserFolders(const UserFolderNeeds& needs, const char* caption) {
    auto problem = PrepareUserFolders(needs);
    if (problem.empty()) return true;
    std::cerr << caption << ": " << problem << "\n";
    MessageBox(0, Utf8ToAnsi(problem).c_str(), caption, MB_ICONSTOP);
    return false;
}

}  // namespace platform
