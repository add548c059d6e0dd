// The CD audio device's state machine: the disc as the driver last reported
// it, the mode, the position, the running play and its notification, the
// device instances with their time formats, and the CD audio volume. It does
// no input or output and never blocks: time moves only when the host calls
// AdvanceTo, and everything it wants done leaves through EngineEvents. Hosts:
// the in-process drive (a test's manual clock) and the device server (the
// real clock).
#pragma once
#include <cstdint>
#include <map>
#include <optional>

#include "cdaudio/engine/driver.h"
#include "base/mci.h"

namespace cdaudio {

class EngineEvents {
public:
    virtual ~EngineEvents() = default;
    // A notification for the instance that asked for it.
    virtual void Notify(UINT instance, HWND callback, WPARAM code) = 0;
    // Sectors [from, to) were played at this volume since the last call.
    virtual void Played(uint32_t from, uint32_t to, DWORD volume) = 0;
    // The tray should move; the host does it and reports back with SetMedia.
    virtual void TrayRequested(bool open) = 0;
};

class Engine {
public:
    explicit Engine(EngineEvents& events) : events_(events) {}

    // A driver that could not be loaded: every open fails.
    void SetLoadFailed(bool failed) { loadFailed_ = failed; }
    void SetMedia(const MediaSnapshot& media);
    void AdvanceTo(uint64_t nowMs);

    // One MCI command. MCI_OPEN hands out a new instance id in wDeviceID.
    DWORD Command(UINT instance, UINT message, DWORD flags, void* params);
    void CloseInstance(UINT instance);
    bool HasInstance(UINT instance) const { return instances_.count(instance) != 0; }

    DWORD Volume() const { return volume_; }
    void SetVolume(DWORD volume) { volume_ = volume; }

    DWORD Mode() const;
    uint32_t PositionFrame() const { return position_; }
    const MediaSnapshot& Media() const { return media_; }
    bool Playing() const { return state_ == State::Playing; }
    // The time the position does not show: how far, in microseconds, the
    // running (or paused) play's time is into the sector it is at.
    uint64_t TimeIntoSectorUs() const;
    // Where the running (or last) play stops, exclusive.
    uint32_t PlayEndFrame() const { return playEnd_; }
    // The first clock time at which AdvanceTo ends the running play and sends
    // its notification; nothing when no play runs. A host that sleeps between
    // calls wakes by then, so the notification is never late.
    std::optional<uint64_t> PlayEndsAtMs() const;

private:
    enum class State { Stopped, Playing, Paused };
    struct Instance {
        DWORD timeFormat = MCI_FORMAT_TMSF;
    };
    struct PendingNotify {
        UINT instance = 0;
        HWND callback = 0;
    };

    DWORD Open(MCI_OPEN_PARMS* params);
    DWORD Play(UINT instance, DWORD flags, const MCI_PLAY_PARMS* params);
    DWORD Set(UINT instance, DWORD flags, const MCI_SET_PARMS* params);
    DWORD Status(UINT instance, DWORD flags, MCI_STATUS_PARMS* params);
    DWORD GetDevCaps(DWORD flags, MCI_GETDEVCAPS_PARMS* params);
    DWORD Info(DWORD flags, MCI_INFO_PARMS* params) const;
    DWORD Door(bool open);
    void EndPlay(State next, WPARAM code);
    void FinishNotify(WPARAM code);
    std::optional<uint32_t> ToFrame(const Instance& instance, DWORD value) const;
    uint32_t PlayableEnd(uint32_t from) const;
    bool DiscReady() const { return media_.ready && !media_.toc.tracks.empty(); }

    EngineEvents& events_;
    bool loadFailed_ = false;
    MediaSnapshot media_;
    std::map<UINT, Instance> instances_;
    UINT nextInstance_ = 1;
    State state_ = State::Stopped;
    uint32_t position_ = 0;
    uint32_t playStart_ = 0;    // sector where the running play (re)started
    uint32_t playEnd_ = 0;      // sector where it stops, exclusive
    uint32_t rendered_ = 0;     // first sector not yet handed to Played
    uint64_t playStartMs_ = 0;
    uint64_t nowMs_ = 0;
    bool trayMoving_ = false;   // between a door command and the driver's report
    std::optional<PendingNotify> notify_;
    DWORD volume_ = 0xFFFFFFFF;
};

}  // namespace cdaudio
