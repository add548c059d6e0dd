#include "cdaudio/server/audio_pump.h"

namespace cdaudio {

AudioPump::AudioPump(Driver& driver, AudioOutput& output, Mode mode, uint32_t backlogFrames)
    : renderer_(driver, output), backlogFrames_(backlogFrames) {
    if (mode == Mode::Threaded) thread_ = std::thread([this] { Run(); });
}

AudioPump::~AudioPump() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void AudioPump::Push(uint32_t from, uint32_t to, DWORD volume) {
    if (to <= from) return;
    std::unique_lock lock(mutex_);
    if (!thread_.joinable()) {
        // Inline: the caller's own lock already keeps renders in order.
        bool clean = renderer_.Render(from, to, volume);
        concealed_ = concealed_ || !clean;
        return;
    }
    while (!queue_.empty() && queued_ > backlogFrames_) {
        uint32_t frames = queue_.front().to - queue_.front().from;
        queued_ -= frames;
        dropped_ += frames;
        queue_.pop_front();
    }
    queue_.push_back({from, to, volume});
    queued_ += to - from;
    lock.unlock();
    wake_.notify_one();
}

bool AudioPump::Concealed() const {
    std::lock_guard lock(mutex_);
    return concealed_;
}

uint64_t AudioPump::DroppedFrames() const {
    std::lock_guard lock(mutex_);
    return dropped_;
}

void AudioPump::Run() {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (stop_) return;
        Range range = queue_.front();
        queue_.pop_front();
        queued_ -= range.to - range.from;
        lock.unlock();
        bool clean = renderer_.Render(range.from, range.to, range.volume);
        lock.lock();
        concealed_ = concealed_ || !clean;
    }
}

}  // namespace cdaudio
