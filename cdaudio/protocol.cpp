#include "cdaudio/protocol.h"

#include <cstring>

namespace cdaudio::wire {
namespace {

void Put32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put16(uint8_t* at, uint16_t v) {
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
}
uint32_t Get32(const uint8_t* at) {
    return at[0] | (at[1] << 8) | (at[2] << 16) | (static_cast<uint32_t>(at[3]) << 24);
}
uint16_t Get16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }

bool IsRequestKind(uint16_t kind) { return kind >= 1 && kind <= 7; }
bool IsReplyKind(uint16_t kind) { return kind == 100 || kind == 101; }

}  // namespace

std::array<uint8_t, kRequestSize> EncodeRequest(const Request& request) {
    std::array<uint8_t, kRequestSize> out{};
    Put32(&out[0], kMagic);
    Put16(&out[4], kVersion);
    Put16(&out[6], static_cast<uint16_t>(request.kind));
    Put32(&out[8], request.device);
    Put32(&out[12], request.message);
    Put32(&out[16], request.flags);
    for (int i = 0; i < 4; ++i) Put32(&out[20 + 4 * i], request.fields[i]);
    return out;
}

std::optional<Request> DecodeRequest(const uint8_t* data, size_t size) {
    if (!data || size != kRequestSize || Get32(data) != kMagic || Get16(data + 4) != kVersion) return std::nullopt;
    uint16_t kind = Get16(data + 6);
    if (!IsRequestKind(kind)) return std::nullopt;
    Request request;
    request.kind = static_cast<Kind>(kind);
    request.device = Get32(data + 8);
    request.message = Get32(data + 12);
    request.flags = Get32(data + 16);
    for (int i = 0; i < 4; ++i) request.fields[i] = Get32(data + 20 + 4 * i);
    return request;
}

std::vector<uint8_t> EncodeReply(const Reply& reply) {
    size_t textSize = std::min(reply.text.size(), kMaxText);
    std::vector<uint8_t> out(kReplyHeaderSize + textSize);
    Put32(&out[0], kMagic);
    Put16(&out[4], kVersion);
    Put16(&out[6], static_cast<uint16_t>(reply.kind));
    Put32(&out[8], reply.result);
    for (int i = 0; i < 4; ++i) Put32(&out[12 + 4 * i], reply.fields[i]);
    std::memcpy(out.data() + kReplyHeaderSize, reply.text.data(), textSize);
    return out;
}

std::optional<Reply> DecodeReply(const uint8_t* data, size_t size) {
    if (!data || size < kReplyHeaderSize || size > kReplyHeaderSize + kMaxText) return std::nullopt;
    if (Get32(data) != kMagic || Get16(data + 4) != kVersion || !IsReplyKind(Get16(data + 6))) return std::nullopt;
    Reply reply;
    reply.kind = static_cast<Kind>(Get16(data + 6));
    reply.result = Get32(data + 8);
    for (int i = 0; i < 4; ++i) reply.fields[i] = Get32(data + 12 + 4 * i);
    reply.text.assign(reinterpret_cast<const char*>(data + kReplyHeaderSize), size - kReplyHeaderSize);
    return reply;
}

std::array<uint32_t, 4> PackParams(UINT message, const void* params) {
    if (!params) return {};
    switch (message) {
    case MCI_OPEN: return {static_cast<const MCI_OPEN_PARMS*>(params)->dwCallback, static_cast<const MCI_OPEN_PARMS*>(params)->wDeviceID, 0, 0};
    case MCI_PLAY: {
        auto* p = static_cast<const MCI_PLAY_PARMS*>(params);
        return {p->dwCallback, p->dwFrom, p->dwTo, 0};
    }
    case MCI_SET: {
        auto* p = static_cast<const MCI_SET_PARMS*>(params);
        return {p->dwCallback, p->dwTimeFormat, p->dwAudio, 0};
    }
    case MCI_STATUS: {
        auto* p = static_cast<const MCI_STATUS_PARMS*>(params);
        return {p->dwCallback, p->dwReturn, p->dwItem, p->dwTrack};
    }
    case MCI_GETDEVCAPS: {
        auto* p = static_cast<const MCI_GETDEVCAPS_PARMS*>(params);
        return {p->dwCallback, p->dwReturn, p->dwItem, 0};
    }
    case MCI_INFO: {
        // The buffer stays with the caller; only its size travels.
        auto* p = static_cast<const MCI_INFO_PARMS*>(params);
        return {p->dwCallback, p->dwRetSize, p->dwTrack, 0};
    }
    default: return {static_cast<const MCI_GENERIC_PARMS*>(params)->dwCallback, 0, 0, 0};
    }
}

void UnpackParams(UINT message, const std::array<uint32_t, 4>& f, void* params) {
    if (!params) return;
    switch (message) {
    case MCI_OPEN: {
        auto* p = static_cast<MCI_OPEN_PARMS*>(params);
        p->dwCallback = f[0];
        p->wDeviceID = f[1];
        break;
    }
    case MCI_PLAY: *static_cast<MCI_PLAY_PARMS*>(params) = {f[0], f[1], f[2]}; break;
    case MCI_SET: *static_cast<MCI_SET_PARMS*>(params) = {f[0], f[1], f[2]}; break;
    case MCI_STATUS: *static_cast<MCI_STATUS_PARMS*>(params) = {f[0], f[1], f[2], f[3]}; break;
    case MCI_GETDEVCAPS: *static_cast<MCI_GETDEVCAPS_PARMS*>(params) = {f[0], f[1], f[2]}; break;
    case MCI_INFO: {
        auto* p = static_cast<MCI_INFO_PARMS*>(params);
        p->dwCallback = f[0];
        p->dwRetSize = f[1];
        p->dwTrack = f[2];
        break;
    }
    default: static_cast<MCI_GENERIC_PARMS*>(params)->dwCallback = f[0]; break;
    }
}

}  // namespace cdaudio::wire
