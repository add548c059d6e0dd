#include "mci.h"

#include <mutex>

namespace platform {
namespace {
std::mutex mutex;
std::shared_ptr<MciBackend> backend;
MciNotifySink sink;
}  // namespace

void SetMciBackend(std::shared_ptr<MciBackend> newBackend) {
    std::lock_guard lock(mutex);
    backend = std::move(newBackend);
}

namespace {
std::shared_ptr<MciBackend> Installed() {
    std::lock_guard lock(mutex);
    return backend;
}
}  // namespace

std::string MciOpenProblem() {
    auto target = Installed();
    return target ? target->OpenProblem() : std::string();
}

std::string MciOutputProblem() {
    auto target = Installed();
    return target ? target->OutputProblem() : std::string();
}

void SetMciNotifySink(MciNotifySink newSink) {
    std::lock_guard lock(mutex);
    sink = std::move(newSink);
}

void MciNotify(HWND callback, WPARAM code, UINT deviceId) {
    MciNotifySink target;
    {
        std::lock_guard lock(mutex);
        target = sink;
    }
    if (target && callback) target(callback, code, deviceId);
}

}  // namespace platform

DWORD mciSendCommand(UINT deviceId, UINT message, DWORD flags, void* params) {
    std::shared_ptr<platform::MciBackend> target;
    {
        std::lock_guard lock(platform::mutex);
        target = platform::backend;
    }
    if (!target) return MCIERR_INVALID_DEVICE_NAME;
    return target->SendCommand(deviceId, message, flags, params);
}
