// Control ids and texts of the manager's windows.
#pragma once

namespace manager {

// Main window.
constexpr int IdArtists = 101;
constexpr int IdTitles = 102;
constexpr int IdTracks = 103;
constexpr int IdCreate = 201;
constexpr int IdDelete = 202;
constexpr int IdFindTrack = 203;
constexpr int IdExit = 127;

// Search box.
constexpr int IdSearchText = 501;

constexpr const char* AppTitle = "Catalorn";
constexpr const char* DatabaseFile = "SORVAN.RCD";

}  // namespace manager
