// Terminal backend: shows the screen model on a text terminal through
// ncursesw and reads keys and mouse events from it.
#include "BACKEND.h"

#include <chrono>
#include <thread>

namespace {

struct TerminalBackend final : Backend {
    bool Open(std::string& error) override {
        error = "the terminal backend is not ready yet";
        return false;
    }
    void Close() override {}
    void Present(const ScreenModel&) override {}
    void PollInput(int timeoutMs, bool, std::vector<InputEvent>&) override {
        if (timeoutMs > 0) Sleep(timeoutMs);
    }
    void Suspend() override {}
    void Resume() override {}
    int64_t NowMs() override {
        using namespace std::chrono;
        return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    }
    void Sleep(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    void Bell() override {}
    int MonitorType() override { return 7; }
    bool HasMouse() override { return false; }
};

}  // namespace

Backend* NewTerminalBackend() { return new TerminalBackend(); }
