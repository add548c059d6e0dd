// The texts a disc carries, as the Windows ANSI text the programs show.
// A CUE sheet holds whatever its writer used: UTF-8 from most tools today,
// the Windows code page from older ones; libcdio hands over CD-Text as UTF-8.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace cdaudio {

// Text that is valid UTF-8 is read as UTF-8, anything else as Windows-1252
// (which is ISO-8859-1 on its printable range, the usual CD-Text charset).
// Characters the code page lacks become '?'. Nothing when the text holds a
// control character: a name with one is damaged, and showing it would only
// show garbage.
std::optional<std::string> AnsiFromDiscText(std::string_view text);

}  // namespace cdaudio
