// Feeds arbitrary packets to the server's request decoder and, when one
// decodes, to the device service over a simulated drive.
#include "cdaudio/device_service.h"
#include "cdaudio/sim_disc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static cdaudio::DeviceService* service = [] {
        auto* s = new cdaudio::DeviceService({});
        cdaudio::MediaSnapshot media{false, true, true, cdaudio::SimDisc::FromLengths({"00:10", "01:00"}).toc};
        s->GetEngine().SetMedia(media);
        return s;
    }();
    static uint64_t now = 0;
    auto request = cdaudio::wire::DecodeRequest(data, size);
    if (request) {
        service->GetEngine().AdvanceTo(now += 100);
        auto reply = service->Handle(static_cast<int>(size % 3), *request);
        auto bytes = cdaudio::wire::EncodeReply(reply);
        cdaudio::wire::DecodeReply(bytes.data(), bytes.size());
        if (size % 17 == 0) service->Disconnected(static_cast<int>(size % 3));
    }
    cdaudio::wire::DecodeReply(data, size);
    return 0;
}
