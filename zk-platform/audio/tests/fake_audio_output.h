// A scripted output facility for the host's tests: a device whose buffers the test pulls by hand,
// that can be unplugged or report an underrun, and whose opening or closing can be held at a gate so
// that a test sees the output thread between its steps.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "zk/platform/audio.h"

namespace zk::audio::testing {

// A latch the output thread waits at until the test opens it.
class Gate {
 public:
  void open() {
    std::lock_guard guard(lock_);
    open_ = true;
    changed_.notify_all();
  }
  void wait() {
    std::unique_lock guard(lock_);
    waiting_ = true;
    changed_.notify_all();
    changed_.wait(guard, [&] { return open_; });
  }
  // Waits until the output thread arrived at the gate.
  void wait_for_arrival() {
    std::unique_lock guard(lock_);
    changed_.wait(guard, [&] { return waiting_; });
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool open_ = false;
  bool waiting_ = false;
};

class FakeAudioOutput final : public platform::AudioOutput {
 public:
  platform::AudioDeviceConfig config{{48'000, 2}, 1'024};
  std::atomic<int> converters_made{0};
  bool has_device = true;
  std::shared_ptr<Gate> open_gate;   // held before the stream is opened
  std::shared_ptr<Gate> close_gate;  // held while the stream closes
  std::atomic<int> opened{0};

  std::expected<platform::AudioDeviceConfig, std::string> default_output() override {
    if (!has_device) return std::unexpected(std::string("no device"));
    return config;
  }

  std::expected<std::unique_ptr<platform::AudioStream>, std::string> open_output(
      const platform::AudioDeviceConfig&, std::shared_ptr<platform::AudioRenderer> renderer,
      platform::AudioStreamErrorCallback on_error) override {
    if (open_gate) open_gate->wait();
    ++opened;
    std::lock_guard guard(lock_);
    renderer_ = std::move(renderer);
    on_error_ = std::move(on_error);
    return std::make_unique<Stream>(*this);
  }

  std::expected<std::unique_ptr<platform::AudioConverter>, std::string> make_converter(
      platform::AudioFormatSpec from, platform::AudioFormatSpec to) override {
    converters_made.fetch_add(1);
    return platform::make_linear_audio_converter(from, to);
  }

  // Pulls one device buffer of `frames` frames; empty when no stream is open.
  std::vector<float> pull(std::size_t frames) {
    std::lock_guard guard(lock_);
    if (!renderer_) return {};
    std::vector<float> out(frames * config.format.channels);
    renderer_->render(out);
    return out;
  }

  void report(platform::AudioStreamError error) {
    std::lock_guard guard(lock_);
    if (on_error_) on_error_(error);
  }

 private:
  class Stream final : public platform::AudioStream {
   public:
    explicit Stream(FakeAudioOutput& owner) : owner_(owner) {}
    ~Stream() override {
      if (owner_.close_gate) owner_.close_gate->wait();
      std::lock_guard guard(owner_.lock_);
      owner_.renderer_.reset();
      owner_.on_error_ = nullptr;
    }
    std::expected<void, std::string> start() override { return {}; }

   private:
    FakeAudioOutput& owner_;
  };

  std::mutex lock_;
  std::shared_ptr<platform::AudioRenderer> renderer_;
  platform::AudioStreamErrorCallback on_error_;
};

// Waits (bounded) until `condition` holds; the host thread runs on its own.
template <typename Condition>
bool eventually(Condition condition) {
  for (int i = 0; i < 4'000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return condition();
}

}  // namespace zk::audio::testing
