#include "player/cd_audio.h"

bool TCdAudio::Open() {
    OpenParams = MCI_OPEN_PARMS{};
    OpenParams.lpstrDeviceType = "CDAUDIO";
    bool opened = mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_SHAREABLE | MCI_WAIT, &OpenParams) == 0;
    Shared.CdDeviceId = opened ? OpenParams.wDeviceID : 0;
    SetParams.dwTimeFormat = MCI_FORMAT_TMSF;
    mciSendCommand(Shared.CdDeviceId, MCI_SET, MCI_SET_TIME_FORMAT | MCI_WAIT, &SetParams);
    return opened;
}

void TCdAudio::Close() {
    GenericParams.dwCallback = 0;
    mciSendCommand(Shared.CdDeviceId, MCI_CLOSE, MCI_WAIT, &GenericParams);
}

DWORD TCdAudio::Status(DWORD item, BYTE track) {
    StatusParams.dwItem = item;
    StatusParams.dwTrack = track;
    mciSendCommand(Shared.CdDeviceId, MCI_STATUS, MCI_STATUS_ITEM | (track ? MCI_TRACK : 0) | MCI_WAIT, &StatusParams);
    return StatusParams.dwReturn;
}

std::optional<DWORD> TCdAudio::Query(DWORD item, BYTE track) {
    StatusParams.dwItem = item;
    StatusParams.dwTrack = track;
    DWORD flags = MCI_STATUS_ITEM | (track ? MCI_TRACK : 0) | MCI_WAIT;
    if (mciSendCommand(Shared.CdDeviceId, MCI_STATUS, flags, &StatusParams) != 0) return std::nullopt;
    return StatusParams.dwReturn;
}

void TCdAudio::SetTimeFormat(DWORD format) {
    SetParams.dwCallback = 0;
    SetParams.dwTimeFormat = format;
    mciSendCommand(Shared.CdDeviceId, MCI_SET, MCI_SET_TIME_FORMAT | MCI_WAIT, &SetParams);
}

// Only a definite "no" counts: a query that fails (no device) leaves Eject
// available.
bool TCdAudio::CanEject() {
    MCI_GETDEVCAPS_PARMS caps;
    caps.dwItem = MCI_GETDEVCAPS_CAN_EJECT;
    return mciSendCommand(Shared.CdDeviceId, MCI_GETDEVCAPS, MCI_GETDEVCAPS_ITEM | MCI_WAIT, &caps) != 0 || caps.dwReturn;
}

DWORD TCdAudio::DiscText(DWORD item, BYTE track, char* dest, DWORD size) {
    MCI_INFO_PARMS info;
    info.lpstrReturn = dest;
    info.dwRetSize = size;
    info.dwTrack = track;
    return mciSendCommand(Shared.CdDeviceId, MCI_INFO, item | (track ? MCI_TRACK : 0) | MCI_WAIT, &info);
}

DWORD TCdAudio::Play(DWORD flags) { return mciSendCommand(Shared.CdDeviceId, MCI_PLAY, flags, &Shared.PlayParams); }

DWORD TCdAudio::PlayFrom(DWORD from, DWORD flags) {
    Shared.PlayParams.dwFrom = from;
    return Play(flags | MCI_FROM);
}

DWORD TCdAudio::PlayOn(DWORD from) {
    if (Shared.PlayParams.dwTo) return Play(MCI_NOTIFY | MCI_TO);
    return PlayFrom(from, MCI_NOTIFY);
}

void TCdAudio::Stop() {
    GenericParams.dwCallback = 0;
    mciSendCommand(Shared.CdDeviceId, MCI_STOP, MCI_WAIT, &GenericParams);
}

void TCdAudio::Pause() {
    GenericParams.dwCallback = 0;
    mciSendCommand(Shared.CdDeviceId, MCI_PAUSE, MCI_WAIT, &GenericParams);
}

void TCdAudio::SetDoor(bool open) {
    SetParams.dwCallback = 0;
    mciSendCommand(Shared.CdDeviceId, MCI_SET, (open ? MCI_SET_DOOR_OPEN : MCI_SET_DOOR_CLOSED) | MCI_WAIT, &SetParams);
}
