// The sound server through PulseAudio's asynchronous API (PulseAudio itself
// or PipeWire's pulse server). The library is loaded, and the sound server
// reached, when the first samples are written: the server mostly starts to
// tell a program what is in the drive, and libpulse with the libraries it
// brings (X11, systemd, gcrypt ...) costs some 7 ms of processor at every
// start. A sound server that is missing or goes away is noticed, logged and
// sought again on a later write; meanwhile the samples are dropped, as the
// engine keeps time by its own clock.
#include <dlfcn.h>
#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/sample.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>

#include "cdaudio/engine/toc.h"
#include "cdaudio/server/audio_output.h"

namespace cdaudio {
namespace {

// Its interface has been libpulse.so.0 since 2008.
constexpr const char* PulseLibrary = "libpulse.so.0";

// The library's functions this file calls. Each has a pointer of its own
// name and type in this namespace, which hides the header's declaration, so
// the code below reads as plain libpulse code and calls the loaded library;
// a call that slipped past the list would fail to link.
#define SORVANE_PULSE_FUNCTIONS(F)                                                                             \
    F(pa_bytes_to_usec) F(pa_context_connect) F(pa_context_disconnect) F(pa_context_errno)                     \
    F(pa_context_get_state) F(pa_context_new) F(pa_context_set_state_callback) F(pa_context_unref)             \
    F(pa_gettimeofday) F(pa_operation_unref) F(pa_strerror) F(pa_stream_connect_playback) F(pa_stream_cork)    \
    F(pa_stream_disconnect) F(pa_stream_get_buffer_attr) F(pa_stream_get_latency) F(pa_stream_get_state)      \
    F(pa_stream_new) F(pa_stream_set_state_callback) F(pa_stream_set_underflow_callback)                      \
    F(pa_stream_set_write_callback) F(pa_stream_unref) F(pa_stream_writable_size) F(pa_stream_write)          \
    F(pa_threaded_mainloop_free) F(pa_threaded_mainloop_get_api) F(pa_threaded_mainloop_lock)                 \
    F(pa_threaded_mainloop_new) F(pa_threaded_mainloop_signal) F(pa_threaded_mainloop_start)                  \
    F(pa_threaded_mainloop_stop) F(pa_threaded_mainloop_unlock) F(pa_threaded_mainloop_wait)                  \
    F(pa_timeval_add) F(pa_usec_to_bytes)

#define SORVANE_PULSE_POINTER(name) decltype(&::name) name = nullptr;
SORVANE_PULSE_FUNCTIONS(SORVANE_PULSE_POINTER)
#undef SORVANE_PULSE_POINTER

// Loads the library once per process; empty when it can be used, else why
// not.
const std::string& LoadPulse() {
    static std::string problem;
    static std::once_flag once;
    std::call_once(once, [] {
        void* library = ::dlopen(PulseLibrary, RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            problem = std::string("cannot load ") + PulseLibrary + " (" + ::dlerror() + ")";
            return;
        }
        bool complete = true;
#define SORVANE_PULSE_FIND(name)                                                                    \
    name = reinterpret_cast<std::remove_reference_t<decltype(name)>>(::dlsym(library, #name)); \
    complete = complete && name != nullptr;
        SORVANE_PULSE_FUNCTIONS(SORVANE_PULSE_FIND)
#undef SORVANE_PULSE_FIND
        if (!complete) problem = std::string(PulseLibrary) + " lacks a function it should have";
    });
    return problem;
}

using Clock = std::chrono::steady_clock;

constexpr pa_sample_spec kSpec{PA_SAMPLE_S16LE, kSampleRate, 2};

// The engine hands over audio only once it has been played on its clock, a
// tenth of a second at a time, so what the stream holds is all that covers a
// late piece. The stream starts once 220 ms are queued and starts over that
// way after running dry: a piece may come 120 ms late unheard, while what is
// heard (the queue and the server's own few tens of milliseconds) stays
// within 0.3 s of the display. The target leaves room for the piece that
// follows a late one.
constexpr uint64_t kPrebufferUs = 220'000;
constexpr uint64_t kTargetUs = 400'000;
constexpr uint64_t kRequestUs = 20'000;
constexpr uint64_t kPieceUs = 100'000;          // what the engine hands over at a time
constexpr uint64_t kDriftAllowanceUs = 50'000;  // more than steady, before it counts as drift
constexpr auto kDriftWindow = std::chrono::seconds(3);
constexpr auto kConnectTimeout = std::chrono::seconds(2);
constexpr auto kRetryEvery = std::chrono::milliseconds(200);

// One connection: its own loop thread, context and stream. Torn down whole
// when the server goes away, so a new one starts from a clean state.
class Connection {
public:
    ~Connection() {
        if (loop_) pa_threaded_mainloop_stop(loop_);
        if (stream_) {
            pa_stream_set_state_callback(stream_, nullptr, nullptr);
            pa_stream_set_write_callback(stream_, nullptr, nullptr);
            pa_stream_set_underflow_callback(stream_, nullptr, nullptr);
            pa_stream_disconnect(stream_);
            pa_stream_unref(stream_);
        }
        if (context_) {
            pa_context_set_state_callback(context_, nullptr, nullptr);
            pa_context_disconnect(context_);
            pa_context_unref(context_);
        }
        if (loop_) pa_threaded_mainloop_free(loop_);
    }

    // True once the stream is ready; otherwise error says why.
    bool Open(std::string* error) {
        loop_ = pa_threaded_mainloop_new();
        if (!loop_) return Fail(error, "cannot create a PulseAudio loop");
        context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Sorvane");
        if (!context_) return Fail(error, "cannot create a PulseAudio context");
        pa_context_set_state_callback(context_, &Connection::Wake, this);
        // Starting a server of our own would hide that the user's is gone.
        if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return Fail(error, Why());
        if (pa_threaded_mainloop_start(loop_) < 0) return Fail(error, "cannot start the PulseAudio loop");
        pa_threaded_mainloop_lock(loop_);
        bool ready = WaitContext() && Connect();
        std::string why = ready ? std::string() : Why();
        pa_threaded_mainloop_unlock(loop_);
        return ready || Fail(error, why);
    }

    // Queues every sample, waiting while the stream is full. False when the
    // server is gone; error then says why. behindUs gets how long the
    // samples take to be heard, when the server has told.
    bool Write(const int16_t* samples, size_t frames, std::string* error, int64_t* behindUs) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(samples);
        size_t left = frames * 4;
        pa_threaded_mainloop_lock(loop_);
        if (ranDry_ && !corked_) Cork(true);
        ranDry_ = false;
        if (!corked_) {
            size_t drop = std::min(left, DriftBytes(Queued()));
            bytes += drop;
            left -= drop;
            skippedBytes_ += drop;
        }
        while (left > 0 && Alive()) {
            size_t room = pa_stream_writable_size(stream_);
            if (room == static_cast<size_t>(-1)) break;
            if (room == 0) {
                if (corked_) Cork(false);  // full: nothing more to wait for
                pa_threaded_mainloop_wait(loop_);
                continue;
            }
            size_t n = std::min(room, left);
            if (pa_stream_write(stream_, bytes, n, nullptr, 0, PA_SEEK_RELATIVE) < 0) break;
            bytes += n;
            left -= n;
        }
        if (corked_ && Queued() >= StartBytes()) Cork(false);
        bool alive = left == 0 && Alive();
        if (!alive && error) *error = Why();
        // The last sample written is the one the engine's clock has just
        // passed, so the stream's latency now is how far the sound trails
        // the display.
        pa_usec_t usec = 0;
        int negative = 0;
        if (alive && !corked_ && pa_stream_get_latency(stream_, &usec, &negative) == 0 && !negative)
            *behindUs = static_cast<int64_t>(usec);
        pa_threaded_mainloop_unlock(loop_);
        return alive;
    }

    // What was left out to stay with the display since the last call.
    uint64_t TakeSkippedBytes() { return std::exchange(skippedBytes_, 0); }

private:
    static void Wake(pa_context*, void* self) { pa_threaded_mainloop_signal(static_cast<Connection*>(self)->loop_, 0); }
    static void WakeStream(pa_stream*, void* self) { pa_threaded_mainloop_signal(static_cast<Connection*>(self)->loop_, 0); }
    static void WakeWrite(pa_stream*, size_t, void* self) {
        pa_threaded_mainloop_signal(static_cast<Connection*>(self)->loop_, 0);
    }
    static void RanDry(pa_stream*, void* self) { static_cast<Connection*>(self)->ranDry_ = true; }
    static void TimedOut(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
        auto* connection = static_cast<Connection*>(self);
        connection->timedOut_ = true;
        pa_threaded_mainloop_signal(connection->loop_, 0);
    }

    bool Fail(std::string* error, const std::string& why) {
        if (error) *error = why;
        return false;
    }

    std::string Why() const {
        int code = context_ ? pa_context_errno(context_) : PA_ERR_UNKNOWN;
        return pa_strerror(code == PA_OK ? PA_ERR_CONNECTIONTERMINATED : code);
    }

    // The stream is held until the prebuffer is queued, at the start
    // and after running dry (the pump stalled, or play paused): a stream
    // that starts again on a few milliseconds runs dry again at once.
    // PulseAudio does this by itself with the prebuffer; PipeWire's pulse
    // server starts on any piece.
    void Cork(bool hold) {
        if (pa_operation* done = pa_stream_cork(stream_, hold ? 1 : 0, nullptr, nullptr)) pa_operation_unref(done);
        corked_ = hold;
    }

    // A server whose clock runs slower than the engine's lets the queue grow
    // for good, and the sound would fall ever further behind the display.
    // What the queue never went below for a few seconds, past what a steady
    // stream leaves before a piece, is that drift: it is left out once. A
    // server that only stalls a moment and catches up is left alone, since
    // cutting its queue would make it run dry when it catches up.
    size_t DriftBytes(size_t queued) {
        const auto now = Clock::now();
        if (lowSince_ == Clock::time_point{}) lowSince_ = now;
        lowest_ = std::min(lowest_, queued);
        if (now - lowSince_ < kDriftWindow) return 0;
        const size_t steady = pa_usec_to_bytes(kPrebufferUs - kPieceUs, &kSpec);
        const size_t allowed = steady + pa_usec_to_bytes(kDriftAllowanceUs, &kSpec);
        size_t drift = lowest_ > allowed ? (lowest_ - steady) / 4 * 4 : 0;
        lowest_ = SIZE_MAX;
        lowSince_ = now;
        return drift;
    }

    size_t Queued() const {
        const pa_buffer_attr* buffer = pa_stream_get_buffer_attr(stream_);
        size_t room = pa_stream_writable_size(stream_);
        if (!buffer || room == static_cast<size_t>(-1)) return 0;
        return buffer->tlength > room ? buffer->tlength - room : 0;
    }

    static size_t StartBytes() { return pa_usec_to_bytes(kPrebufferUs, &kSpec); }

    bool Alive() const {
        return pa_context_get_state(context_) == PA_CONTEXT_READY && pa_stream_get_state(stream_) == PA_STREAM_READY;
    }

    // A server that takes the socket but never answers must not hold the
    // pump for good: the waits below end after a while.
    void ArmTimeout() {
        timedOut_ = false;
        struct timeval when {};
        pa_gettimeofday(&when);
        pa_timeval_add(&when, std::chrono::duration_cast<std::chrono::microseconds>(kConnectTimeout).count());
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_);
        if (timer_) api->time_free(timer_);
        timer_ = api->time_new(api, &when, &Connection::TimedOut, this);
    }

    void DisarmTimeout() {
        if (timer_) pa_threaded_mainloop_get_api(loop_)->time_free(timer_);
        timer_ = nullptr;
    }

    bool WaitContext() {
        ArmTimeout();
        pa_context_state_t state;
        while ((state = pa_context_get_state(context_)) != PA_CONTEXT_READY && PA_CONTEXT_IS_GOOD(state) && !timedOut_)
            pa_threaded_mainloop_wait(loop_);
        DisarmTimeout();
        return state == PA_CONTEXT_READY;
    }

    bool Connect() {
        stream_ = pa_stream_new(context_, "CD audio", &kSpec, nullptr);
        if (!stream_) return false;
        pa_stream_set_state_callback(stream_, &Connection::WakeStream, this);
        pa_stream_set_write_callback(stream_, &Connection::WakeWrite, this);
        pa_stream_set_underflow_callback(stream_, &Connection::RanDry, this);
        pa_buffer_attr buffer{};
        buffer.maxlength = static_cast<uint32_t>(-1);
        buffer.tlength = static_cast<uint32_t>(pa_usec_to_bytes(kTargetUs, &kSpec));
        buffer.prebuf = static_cast<uint32_t>(pa_usec_to_bytes(kPrebufferUs, &kSpec));
        buffer.minreq = static_cast<uint32_t>(pa_usec_to_bytes(kRequestUs, &kSpec));
        buffer.fragsize = static_cast<uint32_t>(-1);
        // No latency adjustment: the buffer asked for is the one kept in the
        // stream, instead of being split with the device. Early requests keep
        // the server taking small pieces: PipeWire otherwise sizes its cycle
        // by the whole buffer, and a cycle that takes 190 ms at once empties
        // a quarter second queued in 100 ms pieces.
        auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE |
                                                    PA_STREAM_EARLY_REQUESTS | PA_STREAM_START_CORKED);
        if (pa_stream_connect_playback(stream_, nullptr, &buffer, flags, nullptr, nullptr) < 0) return false;
        ArmTimeout();
        pa_stream_state_t state;
        while ((state = pa_stream_get_state(stream_)) != PA_STREAM_READY && PA_STREAM_IS_GOOD(state) && !timedOut_)
            pa_threaded_mainloop_wait(loop_);
        DisarmTimeout();
        return state == PA_STREAM_READY;
    }

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    pa_time_event* timer_ = nullptr;
    bool timedOut_ = false;
    size_t lowest_ = SIZE_MAX;     // the queue before a write, lowest since lowSince_
    Clock::time_point lowSince_{};
    uint64_t skippedBytes_ = 0;  // left out to stay with the display, since last taken
    bool corked_ = true;    // the stream starts held
    bool ranDry_ = false;   // set by the loop thread, under its lock
};

class PulseOutput : public AudioOutput {
public:
    // Only the pump writes, so the connection needs no lock of its own;
    // Describe reads the state from another thread.
    void Write(const int16_t* samples, size_t frames) override {
        if (!connection_ && !Reconnect()) return;
        std::string why;
        int64_t behind = behindUs_;
        bool written = connection_->Write(samples, frames, &why, &behind);
        behindUs_ = behind;
        NoteSkipped();
        if (written) return;
        connection_.reset();
        state_ = State::Lost;
        behindUs_ = -1;
        lastTry_ = Clock::now();
        std::cerr << "sorvane-cdserver: lost the sound server (" << why << "); connecting again\n";
    }

    std::string Describe() const override {
        switch (state_.load()) {
        case State::NotYet: return "sound server (PulseAudio), reached when play starts";
        case State::NoLibrary: return "no sound (" + LoadPulse() + ")";
        case State::Missing: return "no sound server, sought again while playing (no sound)";
        case State::Lost: return "sound server lost, connecting again (no sound)";
        case State::Connected: break;
        }
        int64_t behind = behindUs_;
        if (behind < 0) return "sound server (PulseAudio)";
        return "sound server (PulseAudio), heard " + std::to_string((behind + 500) / 1000) + " ms after the display";
    }

private:
    enum class State { NotYet, NoLibrary, Missing, Connected, Lost };

    // Said at most once a minute, with all that was left out since.
    void NoteSkipped() {
        unsaidSkipped_ += connection_->TakeSkippedBytes();
        if (unsaidSkipped_ == 0 || Clock::now() - skipNoted_ < std::chrono::minutes(1)) return;
        std::cerr << "sorvane-cdserver: the sound server plays slower than the disc; left out "
                  << pa_bytes_to_usec(unsaidSkipped_, &kSpec) / 1000 << " ms to stay with the display\n";
        unsaidSkipped_ = 0;
        skipNoted_ = Clock::now();
    }

    // The first write tries at once; later tries come a while apart.
    bool Reconnect() {
        const State before = state_;
        if (before == State::NoLibrary) return false;
        if (before != State::NotYet && Clock::now() - lastTry_ < kRetryEvery) return false;
        lastTry_ = Clock::now();
        if (const std::string& problem = LoadPulse(); !problem.empty()) {
            state_ = State::NoLibrary;
            std::cerr << "sorvane-cdserver: no sound server: " << problem << "\n";
            return false;
        }
        auto connection = std::make_unique<Connection>();
        std::string why;
        if (!connection->Open(&why)) {
            if (before == State::NotYet) {
                state_ = State::Missing;
                std::cerr << "sorvane-cdserver: no sound server (" << why << "); seeking it while playing\n";
            }
            return false;
        }
        connection_ = std::move(connection);
        state_ = State::Connected;
        if (before != State::NotYet) std::cerr << "sorvane-cdserver: sound server back\n";
        return true;
    }

    std::unique_ptr<Connection> connection_;
    std::atomic<State> state_{State::NotYet};
    std::atomic<int64_t> behindUs_{-1};  // unknown until the stream plays
    Clock::time_point lastTry_{};
    Clock::time_point skipNoted_{};
    uint64_t unsaidSkipped_ = 0;
};

}  // namespace

std::unique_ptr<AudioOutput> OpenPulseOutput() { return std::make_unique<PulseOutput>(); }

}  // namespace cdaudio
