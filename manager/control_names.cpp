// The picture buttons say the words their pictures show; the three lists
// say what they list, top to bottom.
#include "manager/control_names.h"

#include "manager/manager_ids.h"

namespace manager {

std::span<const ControlName> MainWindowNames() {
    static constexpr ControlName names[] = {
        {IdArtists, "Artists"},
        {IdTitles, "Discs"},
        {IdTracks, "Tracks"},
        {IdFindTrack, "Find"},
        {IdCreate, "Create list"},
        {IdDelete, "Delete"},
        {IdExit, "Exit"},
    };
    return names;
}

std::span<const ControlName> FindBoxNames() {
    static constexpr ControlName names[] = {{IdSearchText, "Search text"}};
    return names;
}

}  // namespace manager
