// The saver window's display: its resources, the drive queries and the
// frame, step by step.
#include "saver/saver_window.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "base/msf.h"
#include "platform/msgbox.h"
#include "saver/ask_password_dialog.h"
#include "saver/saver_ids.h"
#include "saver/saver_settings.h"
#include "saver/saver_state.h"

using namespace saver;

namespace {

constexpr COLORREF Black = RGB(0, 0, 0);
constexpr COLORREF DigitGreen = RGB(0, 127, 0);
constexpr COLORREF LineRed = RGB(255, 0, 0);

const char* const NamedPictures[] = {"background", "status", "_Play", "_STOP", "_wait", "_Open", "cdback2"};

// Where each picture goes on the canvas.
constexpr POINT StatusAt{9, 70};
constexpr POINT DiscAt{140, 160};
constexpr POINT PlayLampAt{15, 76}, StopLampAt{43, 75}, WaitLampAt{70, 78}, OpenLampAt{100, 78};

// The digital fields: (x, y) and how many characters are drawn.
struct Field {
    int x, y, count;
};
constexpr Field TrackTime{19, 119, 5}, TrackNumber{94, 119, 2}, TrackLength{19, 159, 5};
constexpr Field DiscLengthField{19, 199, 5}, TrackCount{94, 199, 2};

// The emblem and the red line move right by up to this many pixels as the
// disc plays.
constexpr double OffsetRange = 83.0;

bool NoDisc(DWORD mode) { return mode == MCI_MODE_NOT_READY || mode == MCI_MODE_OPEN; }


// The track number of no position: no disc has a track 0 to play.
constexpr BYTE NoTrack = 0;

void DrawField(HDC dc, const Field& field, const char* text) { TextOut(dc, field.x, field.y, text, field.count); }

// A field with nothing to tell is empty: black over all that its widest
// text would cover, whatever the font makes of blanks.
void ClearField(HDC dc, const Field& field) {
    SIZE extent;
    if (GetTextExtentPoint32(dc, "88:88", field.count, &extent))
        BitBlt(dc, field.x, field.y, extent.cx, extent.cy, 0, 0, 0, BLACKNESS);
}

void DrawTime(HDC dc, const Field& field, unsigned minutes, unsigned seconds) {
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u", minutes, seconds);
    DrawField(dc, field, text);
}

void DrawNumber(HDC dc, const Field& field, unsigned number) {
    char text[16];
    std::snprintf(text, sizeof text, "%02u", number);
    DrawField(dc, field, text);
}

// Selects the bitmap into the source context and copies it at its own size.
void CopyPicture(HDC dest, POINT at, HDC source, HBITMAP picture) {
    BITMAP size;
    if (!picture || !GetObject(picture, sizeof size, &size)) return;
    SelectObject(source, picture);
    BitBlt(dest, at.x, at.y, size.bmWidth, size.bmHeight, source, 0, 0, SRCCOPY);
}

}  // namespace

TSaverWindow::TSaverWindow(uint64_t hostWindow) : TScreenSaverWindow("ScreenSaver", hostWindow) {
    OpenDisplay();
    BackgroundBrushIndex = BLACK_BRUSH;
}

TSaverWindow::~TSaverWindow() { ShutDown(); }

void TSaverWindow::OpenDisplay() {
    FrameIndex_ = 0;
    LastTrack = 0;
    LastMode_ = MCI_MODE_NOT_READY;
    if (!Font.Load()) SayFontMissing();
    OpenDrive();
    X = 0;
    Y = 0;
}

// A drive that cannot be opened (no drive, or a device server starting or
// too busy to answer in time) leaves every query failing quietly; the open
// is tried again with each repositioning, so a drive that comes late is
// shown for the rest of the run.
void TSaverWindow::OpenDrive() { Cd.Open(); }

// Inside the desktop's screen saver a message box would wait, unseen,
// behind its window; the screen saver shows or logs what its display
// programs write to the error output instead.
void TSaverWindow::SayFontMissing() {
    std::string text = TDigitalFont::ProblemText();
    if (Hosted()) {
        for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.replace(at, 2, "\nSORVSAVR: ");
        std::fprintf(stderr, "SORVSAVR: %s\n", text.c_str());
    } else {
        BWCCMessageBox(0, text.c_str(), AppTitle, MB_ICONSTOP);
    }
}

void TSaverWindow::SetupWindow() {
    Random.seed(static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count()));
    TScreenSaverWindow::SetupWindow();
    LoadPictures();
    SetTimer(Handle(), RepositionTimer, RepositionPeriodMs);
    RepositionPending = true;
}

void TSaverWindow::LoadPictures() {
    for (int i = 0; i < NamedCount; ++i) Bitmaps[i] = LoadBitmap(NamedPictures[i]);
    for (int i = 0; i < 16; ++i) Frames[i] = LoadBitmap(9000 + i);
}

// The device instance is closed too (left open it would only be closed when
// the program's connection to the drive ends).
void TSaverWindow::ShutDown() {
    if (ShutDownDone) return;
    ShutDownDone = true;
    Prompt_.reset();
    KillTimer(Handle(), RepositionTimer);
    for (HBITMAP bitmap : Bitmaps) DeleteObject(bitmap);
    for (HBITMAP frame : Frames) DeleteObject(frame);
    Font.Release();
    Cd.Close();
    TScreenSaverWindow::ShutDown();
}

LRESULT TSaverWindow::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CLOSE:
        CloseRequest();
        return 0;
    case WM_CLOSESAVER:
        ShutDown();
        DestroyWindow(Handle());
        return 0;
    case WM_TIMER:
        if (!Cd.DeviceId()) OpenDrive();
        RepositionPending = true;
        return 0;
    case WM_SIZE:  // a host window changed its size
        RepositionPending = true;
        return 0;
    default:
        return TScreenSaverWindow::WndProc(message, wParam, lParam);
    }
}

// Without protection, or in a host window, the saver ends at once; with
// protection the unlock prompt comes up and the picture goes on behind it.
// While a prompt is up it is the only window that takes input, so no second
// one is raised.
void TSaverWindow::CloseRequest() {
    if (Prompt_ && IsWindow(Prompt_->Handle())) return;
    Prompt_.reset();
    if (Hosted() || !ReadProtected()) {
        ShutDown();
        DestroyWindow(Handle());
        return;
    }
    Prompt_ = std::make_unique<TAskPasswordDialog>(this);
    Prompt_->Create();
}

void TSaverWindow::DrawFrame() {
    HWND hwnd = Handle();
    if (!hwnd) return;
    HDC screen = GetWindowDC(hwnd);
    HDC canvas = CreateCompatibleDC(screen);
    HDC source = CreateCompatibleDC(screen);
    SelectObject(canvas, Font.Handle());
    SetBkColor(canvas, Black);
    SetTextColor(canvas, DigitGreen);
    SelectObject(canvas, Bitmaps[Background]);

    std::optional<DWORD> position = Cd.Query(MCI_STATUS_POSITION);
    RECT client;
    GetClientRect(hwnd, &client);
    CopyPicture(canvas, StatusAt, source, Bitmaps[Status]);
    LightLamp(canvas, source);
    DrawDiscInfo(canvas);
    // Without a disc the drive has no position to tell, whatever it answers.
    if (NoDisc(LastMode_)) position.reset();
    DrawPosition(canvas, position);
    DrawTrackLength(canvas, position ? MCI_TMSF_TRACK(*position) : NoTrack);
    Offset_ = ComputeOffset();
    HPEN pen = DrawEmblem(canvas, source, Offset_);
    if (RepositionPending) MovePicture(screen, client);
    BitBlt(screen, X, Y, PictureWidth, PictureHeight, canvas, 0, 0, SRCCOPY);

    DeleteDC(source);
    DeleteDC(canvas);
    ReleaseDC(hwnd, screen);
    DeleteObject(pen);
}

// The lamp of the mode as it stood before this frame's query: the first
// frame lights "wait" whatever the drive does. Pause, seek and record light
// none.
void TSaverWindow::LightLamp(HDC canvas, HDC source) {
    switch (LastMode_) {
    case MCI_MODE_PLAY: CopyPicture(canvas, PlayLampAt, source, Bitmaps[LampPlay]); break;
    case MCI_MODE_STOP: CopyPicture(canvas, StopLampAt, source, Bitmaps[LampStop]); break;
    case MCI_MODE_NOT_READY: CopyPicture(canvas, WaitLampAt, source, Bitmaps[LampWait]); break;
    case MCI_MODE_OPEN: CopyPicture(canvas, OpenLampAt, source, Bitmaps[LampOpen]); break;
    default: break;
    }
}

void TSaverWindow::DrawPosition(HDC canvas, std::optional<DWORD> position) {
    if (!position) {
        ClearField(canvas, TrackTime);
        ClearField(canvas, TrackNumber);
        return;
    }
    DrawTime(canvas, TrackTime, MCI_TMSF_MINUTE(*position), MCI_TMSF_SECOND(*position));
    DrawNumber(canvas, TrackNumber, MCI_TMSF_TRACK(*position));
}

// The number of tracks and the disc length change only with the mode; with
// no disc they stay empty, while the length kept for the offset stays.
// They are drawn once, so the new mode counts only once both are answered:
// a query the drive misses (a busy server) is asked again next frame
// instead of leaving another question's answer in a field for good.
void TSaverWindow::DrawDiscInfo(HDC canvas) {
    const std::optional<DWORD> mode = Cd.Query(MCI_STATUS_MODE);
    if (!mode || *mode == LastMode_) return;
    if (NoDisc(*mode)) {
        LastMode_ = *mode;
        ClearField(canvas, TrackCount);
        ClearField(canvas, DiscLengthField);
        return;
    }
    const std::optional<DWORD> tracks = Cd.Query(MCI_STATUS_NUMBER_OF_TRACKS);
    const std::optional<DWORD> length = tracks ? Cd.Query(MCI_STATUS_LENGTH) : std::nullopt;
    if (!length) return;
    LastMode_ = *mode;
    DiscLength = static_cast<int16_t>(cdtime::MsfToFrames(*length) / cdtime::FramesPerSecond);
    DrawNumber(canvas, TrackCount, LOBYTE(*tracks));
    DrawTime(canvas, DiscLengthField, MCI_MSF_MINUTE(*length), MCI_MSF_SECOND(*length));
}

// Drawn when the track changes; with no disc, or no position, it is empty.
// An unanswered length is asked again next frame.
void TSaverWindow::DrawTrackLength(HDC canvas, BYTE track) {
    if (track == LastTrack) return;
    if (track == NoTrack || NoDisc(LastMode_)) {
        LastTrack = track;
        ClearField(canvas, TrackLength);
        return;
    }
    const std::optional<DWORD> length = Cd.Query(MCI_STATUS_LENGTH, track);
    if (!length) return;
    LastTrack = track;
    DrawTime(canvas, TrackLength, MCI_MSF_MINUTE(*length), MCI_MSF_SECOND(*length));
}

// How far the disc has played, as 83 pixels at its start down to 0 at its
// end. A position a little past the disc's length (the lead-in counts in
// the position) stays at the rim instead of wrapping to the far left.
BYTE TSaverWindow::ComputeOffset() {
    Cd.SetTimeFormat(MCI_FORMAT_MSF);
    const DWORD position = Cd.Status(MCI_STATUS_POSITION);
    const auto positionSeconds = static_cast<int>(cdtime::MsfToFrames(position) / cdtime::FramesPerSecond);
    Cd.SetTimeFormat(MCI_FORMAT_TMSF);
    int16_t remaining = 0;
    if (DiscLength != 0)
        remaining = static_cast<int16_t>(100 - std::lround(static_cast<double>(positionSeconds) / DiscLength * 100.0));
    const long offset = std::lround(remaining / 100.0 * OffsetRange);
    return static_cast<BYTE>(std::clamp<long>(offset, 0, static_cast<long>(OffsetRange)));
}

// The disc, the red line that touches it and the emblem's next frame. The
// line's second leg is drawn over the frame, up to the tip of the cone.
HPEN TSaverWindow::DrawEmblem(HDC canvas, HDC source, BYTE offset) {
    SelectObject(source, Bitmaps[DiscPicture]);
    SetBkMode(source, TRANSPARENT);
    // Drawn into the disc picture itself, so the words stay for the run.
    if (PasswordViolation) TextOut(source, 65, 90, "Password violation", 18);
    BitBlt(canvas, 190, 0, 320, 222, 0, 0, 0, BLACKNESS);
    CopyPicture(canvas, DiscAt, source, Bitmaps[DiscPicture]);

    HPEN pen = CreatePen(PS_SOLID, 2, LineRed);
    SelectObject(canvas, pen);
    MoveTo(canvas, 444 - offset, 110);
    LineTo(canvas, 411 - offset, 222);

    // Every frame is copied with the size of the first, the largest.
    BITMAP box;
    if (!GetObject(Frames[0], sizeof box, &box)) box = BITMAP{};
    SelectObject(source, Frames[FrameIndex_]);
    FrameIndex_ = static_cast<BYTE>((FrameIndex_ + 1) % 16);
    SetPixel(source, 0, 0, Black);
    BitBlt(canvas, 379 - offset - box.bmWidth, 12, box.bmWidth, box.bmHeight, source, 0, 0, SRCCOPY);
    LineTo(canvas, 368 - offset, 127);
    return pen;
}

// Blacks out the picture where it was and picks a new place on the screen.
// On a screen smaller than the picture it stays at the top left corner.
void TSaverWindow::MovePicture(HDC screen, const RECT& client) {
    RepositionPending = false;
    BitBlt(screen, X, Y, PictureWidth, PictureHeight, 0, 0, 0, BLACKNESS);
    auto pick = [this](int range) {
        return range > 0 ? static_cast<int16_t>(std::uniform_int_distribution<int>(0, range - 1)(Random)) : int16_t{0};
    };
    X = pick(client.right - PictureWidth);
    Y = pick(client.bottom - PictureHeight);
}
