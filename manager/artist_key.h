// Artists that differ only in the case of ASCII letters are one artist: the
// artists list shows them once and the list file puts their discs together.
#pragma once
#include <string>
#include <string_view>

#include "titledb/ascii_case.h"

namespace manager {

inline std::string ArtistKey(std::string_view artist) {
    std::string key(artist);
    for (char& c : key) c = titledb::AsciiUpper(c);
    return key;
}

}  // namespace manager
