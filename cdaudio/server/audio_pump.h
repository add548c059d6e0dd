// Plays the engine's sector ranges on the output, away from the lock that
// guards the engine, so a slow drive or a stalled sound server never delays a
// status answer. Ranges are played in order; when the output falls behind by
// more than the backlog bound, the oldest waiting ranges are dropped: stale
// audio played late is worse than a gap, and the engine must never wait.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include "cdaudio/engine/toc.h"
#include "cdaudio/server/renderer.h"

namespace cdaudio {

class AudioPump {
public:
    // Threaded: a thread of its own renders, Push only queues. Inline: Push
    // renders before it returns (the in-process host, whose tests read the
    // output right after advancing their clock).
    enum class Mode { Threaded, Inline };
    static constexpr uint32_t kDefaultBacklogFrames = 4 * kFramesPerSecond;

    AudioPump(Driver& driver, AudioOutput& output, Mode mode, uint32_t backlogFrames = kDefaultBacklogFrames);
    ~AudioPump();
    AudioPump(const AudioPump&) = delete;
    AudioPump& operator=(const AudioPump&) = delete;

    // Never waits for the output.
    void Push(uint32_t from, uint32_t to, DWORD volume);
    // True once some played sector could not be read and was concealed.
    bool Concealed() const;
    // Sectors dropped because the output fell behind.
    uint64_t DroppedFrames() const;

private:
    struct Range {
        uint32_t from, to;
        DWORD volume;
    };
    void Run();

    Renderer renderer_;
    const uint32_t backlogFrames_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Range> queue_;
    uint32_t queued_ = 0;
    uint64_t dropped_ = 0;
    bool concealed_ = false;
    bool stop_ = false;
    std::thread thread_;  // last: started once everything above is ready
};

}  // namespace cdaudio
