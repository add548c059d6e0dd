/*
 * Tells the two kinds of failure apart by how the reason begins, then cuts an image reason at its
 * quotes into path and cause.
 */
#include "player/core/open_failure_text.h"

namespace {
// The device server words each failure of its image driver this way.
constexpr const char* ImagePrefix = "disc image \"";
}  // namespace

std::string OpenFailureText(const std::string& reason, const std::string& platformSettings) {
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    if (reason.rfind(ImagePrefix, 0) != 0) {
        std::string text = "Error accessing CD drive!\r\nAnother application may\r\nbe using the CD drive";
        return reason.empty() ? text : text + "\r\n" + reason;
    }
    std::size_t pathStart = std::char_traits<char>::length(ImagePrefix);
    std::size_t pathEnd = reason.find('"', pathStart);
    // Without a closing quote, all the remaining text counts as the path and the cause stays
    // empty.
    std::string image = reason.substr(pathStart, pathEnd == std::string::npos ? std::string::npos : pathEnd - pathStart);
    std::string wrong = pathEnd == std::string::npos ? std::string() : reason.substr(pathEnd + 1);
    // For example, `": not found` leaves `not found`; if only separators follow, the search gives
    // npos and everything is erased, so no cause line is added.
    wrong.erase(0, wrong.find_first_not_of(",: "));
    std::string text = "Can't read the disc image\r\n" + image;
    if (!wrong.empty()) text += "\r\n" + wrong;
    return text + "\r\nChange \"Image=\" (section [CD]) in\r\n" + platformSettings;
}
