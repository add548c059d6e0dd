// The device server's messages. Client and server talk over a Unix-domain
// SOCK_SEQPACKET socket, so every message arrives whole or not at all; each
// is a fixed little-endian layout checked field by field on arrival. MCI
// parameter blocks travel as up to four 32-bit fields in their own order
// (callback first); strings travel only in replies, as the reply's text.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/mci.h"

namespace cdaudio::wire {

constexpr uint32_t kMagic = 0x44435653;  // "SVCD"
constexpr uint16_t kVersion = 1;
constexpr size_t kRequestSize = 36;
constexpr size_t kReplyHeaderSize = 28;
constexpr size_t kMaxText = 400;
constexpr size_t kMaxPacket = 1024;  // anything larger is refused unread

enum class Kind : uint16_t {
    Ping = 1,          // an empty round trip
    Command = 2,       // one MCI command
    AuxNumDevs = 3,
    AuxCaps = 4,
    AuxGetVolume = 5,
    AuxSetVolume = 6,  // fields[0] = volume
    Info = 7,          // what the server runs: text, fields[0] = its process id
    Reply = 100,
    Notify = 101,      // result = code, fields[0] = instance, fields[1] = callback window
};

struct Request {
    Kind kind = Kind::Ping;
    uint32_t device = 0;
    uint32_t message = 0;
    uint32_t flags = 0;
    std::array<uint32_t, 4> fields{};
};

struct Reply {
    Kind kind = Kind::Reply;
    uint32_t result = 0;
    std::array<uint32_t, 4> fields{};
    std::string text;  // Info text, the bytes of an AUXCAPS record, or an MCI_INFO answer
};

std::array<uint8_t, kRequestSize> EncodeRequest(const Request& request);
std::optional<Request> DecodeRequest(const uint8_t* data, size_t size);
std::vector<uint8_t> EncodeReply(const Reply& reply);
std::optional<Reply> DecodeReply(const uint8_t* data, size_t size);

// The fields of a parameter block, in and out. Unknown messages carry the callback only.
std::array<uint32_t, 4> PackParams(UINT message, const void* params);
void UnpackParams(UINT message, const std::array<uint32_t, 4>& fields, void* params);

// Room for any parameter block the device takes.
union ParamBlock {
    MCI_GENERIC_PARMS generic;
    MCI_OPEN_PARMS open;
    MCI_PLAY_PARMS play;
    MCI_SET_PARMS set;
    MCI_STATUS_PARMS status;
    MCI_GETDEVCAPS_PARMS caps;
    MCI_INFO_PARMS info;
    ParamBlock() : status() {}
};

}  // namespace cdaudio::wire
