#include "player/names/offered_names.h"

std::string FieldText(const std::string& text) {
    std::string line = text.substr(0, FieldLimit);
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return line;
}
