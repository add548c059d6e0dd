#include "cdpanel/cd_audio.h"

bool TCdAudio::Open() {
    OpenParams = MCI_OPEN_PARMS{};
    OpenParams.lpstrDeviceType = "CDAUDIO";
    bool opened = mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_SHAREABLE | MCI_WAIT, &OpenParams) == 0;
    DeviceId_ = opened ? OpenParams.wDeviceID : 0;
    SetParams.dwTimeFormat = MCI_FORMAT_TMSF;
    mciSendCommand(DeviceId_, MCI_SET, MCI_SET_TIME_FORMAT | MCI_WAIT, &SetParams);
    return opened;
}

// Only an instance that was opened is closed.
void TCdAudio::Close() {
    if (DeviceId_ == 0) return;
    GenericParams.dwCallback = 0;
    mciSendCommand(DeviceId_, MCI_CLOSE, MCI_WAIT, &GenericParams);
}

DWORD TCdAudio::Status(DWORD item, BYTE track) {
    Query(item, track);
    return StatusParams.dwReturn;
}

// A refused query may have written into the reply field; the answer before
// it is put back, so that no other question's answer, nor a half-written
// one, is taken for this one.
std::optional<DWORD> TCdAudio::Query(DWORD item, BYTE track) {
    StatusParams.dwItem = item;
    StatusParams.dwTrack = track;
    const DWORD before = StatusParams.dwReturn;
    DWORD flags = MCI_STATUS_ITEM | (track ? MCI_TRACK : 0) | MCI_WAIT;
    if (mciSendCommand(DeviceId_, MCI_STATUS, flags, &StatusParams) != 0) {
        StatusParams.dwReturn = before;
        return std::nullopt;
    }
    return StatusParams.dwReturn;
}

void TCdAudio::SetTimeFormat(DWORD format) {
    SetParams.dwCallback = 0;
    SetParams.dwTimeFormat = format;
    mciSendCommand(DeviceId_, MCI_SET, MCI_SET_TIME_FORMAT | MCI_WAIT, &SetParams);
}

// Only a definite "no" counts: a query that fails (no device) leaves Eject
// available.
bool TCdAudio::CanEject() {
    MCI_GETDEVCAPS_PARMS caps;
    caps.dwItem = MCI_GETDEVCAPS_CAN_EJECT;
    return mciSendCommand(DeviceId_, MCI_GETDEVCAPS, MCI_GETDEVCAPS_ITEM | MCI_WAIT, &caps) != 0 || caps.dwReturn;
}

DWORD TCdAudio::DiscText(DWORD item, BYTE track, char* dest, DWORD size) {
    MCI_INFO_PARMS info;
    info.lpstrReturn = dest;
    info.dwRetSize = size;
    info.dwTrack = track;
    return mciSendCommand(DeviceId_, MCI_INFO, item | (track ? MCI_TRACK : 0) | MCI_WAIT, &info);
}

DWORD TCdAudio::Play(DWORD flags) { return mciSendCommand(DeviceId_, MCI_PLAY, flags, &PlayParams_); }

DWORD TCdAudio::PlayFrom(DWORD from, DWORD flags) {
    PlayParams_.dwFrom = from;
    return Play(flags | MCI_FROM);
}

DWORD TCdAudio::PlayOn(DWORD from) {
    if (PlayParams_.dwTo) return Play(MCI_NOTIFY | MCI_TO);
    return PlayFrom(from, MCI_NOTIFY);
}

void TCdAudio::Stop() {
    GenericParams.dwCallback = 0;
    mciSendCommand(DeviceId_, MCI_STOP, MCI_WAIT, &GenericParams);
}

void TCdAudio::Pause() {
    GenericParams.dwCallback = 0;
    mciSendCommand(DeviceId_, MCI_PAUSE, MCI_WAIT, &GenericParams);
}

void TCdAudio::SetDoor(bool open) {
    SetParams.dwCallback = 0;
    mciSendCommand(DeviceId_, MCI_SET, (open ? MCI_SET_DOOR_OPEN : MCI_SET_DOOR_CLOSED) | MCI_WAIT, &SetParams);
}
