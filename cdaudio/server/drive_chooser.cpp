#include "cdaudio/server/drive_chooser.h"

#include <mutex>

namespace cdaudio {
namespace {

// Plays the demo disc until a drive turns up, then that drive for good.
class DemoUntilADrive : public Driver {
public:
    DemoUntilADrive(DriveSource source, std::unique_ptr<Driver> demo)
        : source_(std::move(source)), current_(std::move(demo)) {}

    MediaSnapshot Media() override {
        std::lock_guard lock(mutex_);
        if (!found_) LookForADrive();
        return current_->Media();
    }
    bool SetTray(bool open) override {
        std::lock_guard lock(mutex_);
        return current_->SetTray(open);
    }
    bool ReadAudio(uint32_t frame, uint32_t count, int16_t* samples) override {
        std::lock_guard lock(mutex_);
        return current_->ReadAudio(frame, count, samples);
    }
    std::string Describe() const override {
        std::lock_guard lock(mutex_);
        return current_->Describe();
    }
    std::optional<CdText> Text() override {
        std::lock_guard lock(mutex_);
        return current_->Text();
    }

private:
    void LookForADrive() {
        auto device = ChooseDrive(source_.list());
        if (!device) return;
        auto opened = source_.openDrive(*device);
        if (!opened.driver) return;  // not yet usable: asked again at the next poll
        current_ = std::move(opened.driver);
        found_ = true;
    }

    mutable std::mutex mutex_;
    DriveSource source_;
    std::unique_ptr<Driver> current_;
    bool found_ = false;
};

}  // namespace

DriverResult ChooseDriver(DriveSource source) {
    if (auto device = ChooseDrive(source.list())) return source.openDrive(*device);
    auto demo = source.openDemo();
    if (!demo.driver) return demo;
    return {std::make_unique<DemoUntilADrive>(std::move(source), std::move(demo.driver)), {}};
}

}  // namespace cdaudio
