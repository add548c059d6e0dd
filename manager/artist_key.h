// Artists that differ only in the case of ASCII letters are one artist: the
// artists list shows them once and the list file puts their discs together.
#pragma once
#include <string>
#include <string_view>

#include "titledb/ascii_case.h"

namespace manager {

// Into a string the caller keeps, so that a pass over the file does not
// allocate one per disc.
inline void AssignArtistKey(std::string& key, std::string_view artist) {
    key.assign(artist);
    for (char& c : key) c = titledb::AsciiUpper(c);
}

inline std::string ArtistKey(std::string_view artist) {
    std::string key;
    AssignArtistKey(key, artist);
    return key;
}

}  // namespace manager
