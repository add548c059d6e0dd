// Control ids, timer ids, picture numbers and texts of the player's main window.
#pragma once

namespace player {

// Keypad and tens keys.
constexpr int IdKey0 = 100;
constexpr int IdKey9 = 109;
constexpr int IdTens = 111;
constexpr int IdTwenties = 112;

// Modes.
constexpr int IdIntroscan = 110;
constexpr int IdQueueMode = 113;
constexpr int IdRepeat = 115;
constexpr int IdRandom = 116;
constexpr int IdPpRepeat = 138;

// Buttons.
constexpr int IdEject = 114;
constexpr int IdPlay = 117;
constexpr int IdStop = 118;
constexpr int IdSkipNext = 119;
constexpr int IdSkipPrev = 120;
constexpr int IdMarkTrack = 121;
constexpr int IdAbout = 126;
constexpr int IdExit = 127;
constexpr int IdUnmarkTrack = 128;
constexpr int IdPause = 129;
constexpr int IdFastForward = 130;
constexpr int IdRewind = 131;
constexpr int IdMarkAll = 132;
constexpr int IdEditInfo = 133;
constexpr int IdActivity = 134;
constexpr int IdVolume = 135;
constexpr int IdIntroUp = 136;
constexpr int IdIntroDown = 137;
constexpr int IdHelp = 998;

// Displays and status lines.
constexpr int IdPositionTime = 500;
constexpr int IdDiscLength = 501;
constexpr int IdPositionTrack = 502;
constexpr int IdTrackCount = 503;
constexpr int IdTrackLength = 504;
constexpr int IdSelectedTrack = 505;
constexpr int IdStatusLine1 = 510;
constexpr int IdStatusLine2 = 511;
constexpr int IdStatusLine3 = 512;
constexpr int IdStatusLine4 = 513;
constexpr int IdIntroLength = 601;

// Pictures. A control N that shows pictures has 1000 + N (normal), 3000 + N
// (pressed) and 5000 + N (focused); the owner-drawn check boxes add 7000 + N
// (checked).
constexpr int PictureNormal = 1000;
constexpr int PicturePressed = 3000;
constexpr int PictureFocused = 5000;
constexpr int PictureChecked = 7000;
constexpr int CheckBoxWidth = 32;
constexpr int CheckBoxHeight = 30;

// The lighter in control 134: 9900 closed and 9901 to 9903 the flame's three
// heights, then 9904 to 9907 opening and lighting it. The lighter pictures
// cover the whole control; the smaller flames only its top left.
constexpr int FlamePictures = 9900;
constexpr int IgnitionPictures = 9904;
constexpr int ActivityWidth = 34;
constexpr int ActivityHeight = 40;

constexpr unsigned StatusTimer = 423;
constexpr unsigned StatusPeriodMs = 200;

// What a play is doing: one track at a time, or on to the end of the disc.
constexpr int PlayOneTrack = 400;
constexpr int PlayToEnd = 401;

constexpr const char* AppTitle = "Sorvane";
constexpr const char* SettingsFile = "SORVAN.INI";
constexpr const char* FontFile = "SORVAND.FON";
constexpr const char* HelpFile = "SORVAN.HLP";

}  // namespace player
