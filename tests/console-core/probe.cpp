// A small console program that the console tests run under the headless
// backend.  It logs what it reads on standard output, one line each, and
// echoes the lines on the screen.  The first argument picks what it does:
//   keys     reads keys and mouse events until "q" (exit 0); "s" stuffs "x"
//   clock    logs the clock before and after sleeps, then reads keys
//   screen   draws a fixed screen for the snapshot format, then reads keys
//   watch    logs every change of the mouse buttons, then reads keys
//   hold     reads keys; on the right button held, stuffs "x" and waits for
//            the button to be let go without reading keys, then logs "let go"
//   presses  polls 60 times, then logs the press counts of the buttons
//   nomouse  logs what the mouse operations report
//   idle     polls for 30 virtual seconds without drawing, then logs "done"
//   busy FILE     (terminal) draws and polls 2000 times, then writes the
//                 milliseconds it took to FILE
//   idlecpu FILE  (terminal) polls without drawing for two seconds, then
//                 writes the CPU milliseconds it used to FILE
//   parent   reads keys; "c" runs this program as "child"
//   child    draws on the screen it was handed and reads keys; "x" exits 7
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "../support/TESTKIT.h"
#include "KEYBOARD.h"
#include "MOUSE.h"
#include "PROCESS.h"
#include "SCREEN.h"
#include "TIMING.h"

namespace {

std::string gMode;

void Log(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    if (gMode != "screen") Print(line + "\n");
}

using testkit::Codes;

void ReadKeys() {
    int lastButtons = 0;
    for (;;) {
        std::string key = InKey();
        if (!key.empty()) {
            Log(Codes(key) + (AltKeyDown() ? " alt" : ""));
            if (key == "q") std::exit(0);
            if (key == "s") StuffKeys("x");
            if (key == "t") Log("time " + DateText() + " " + TimeText());
            if (gMode == "parent" && key == "c") {
                std::string error;
                int status = RunProgram({ExecutableDir() + "/console_core_probe", "child"}, &error);
                Log("child returned " + std::to_string(status) + " at " + TimeText());
            }
            if (gMode == "child" && key == "x") std::exit(7);
        }
        MouseEventInfo e;
        while (NextMouseEvent(e)) {
            static const char* kNames[] = {"press", "release", "drag", "right", "right-release"};
            Log(std::string("mouse ") + kNames[e.kind] + " " + std::to_string(e.row) + " " +
                std::to_string(e.col));
        }
        if (gMode == "watch") {
            int x, y, buttons;
            MouseState(x, y, buttons);
            if (buttons != lastButtons)
                Log("buttons " + std::to_string(buttons) + " at " + std::to_string(x) + "," +
                    std::to_string(y));
            lastButtons = buttons;
        }
        if (gMode == "hold") {
            int x, y, buttons;
            MouseState(x, y, buttons);
            if (buttons & 2) {
                StuffKeys("x");
                while (buttons & 2) {
                    PeekKey();
                    MouseState(x, y, buttons);
                }
                Log("let go");
            }
        }
    }
}

int64_t CpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * int64_t{1000} +
           (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000;
}

}  // namespace

int main(int argc, char** argv) {
    gMode = argc > 1 ? argv[1] : "keys";
    if (gMode == "date") {
        // Telling the time must not need a terminal.
        std::printf("%s %s\n", DateText().c_str(), TimeText().c_str());
        return 0;
    }
    ConsoleOpen();
    int present = 0;
    if (gMode == "clock") {
        Log("start " + DateText() + " " + TimeText());
        int64_t t0 = MonotonicMs();
        SleepMs(1500);
        Log("slept " + TimeText() + " " + std::to_string(MonotonicMs() - t0));
        t0 = MonotonicMs();
        WaitTicks(182);
        Log("ticks " + std::to_string(MonotonicMs() - t0));
        int32_t loops = CalibrateDelay();
        t0 = MonotonicMs();
        Delay(800, loops);
        Log("delay " + std::to_string(MonotonicMs() - t0));
    } else if (gMode == "screen") {
        Color(15, 1);
        Cls();
        PrintAt(std::string("A\0B", 3), 1, 1, 0x1F);
        PrintAt("\xC9\xCD\xBB", 2, 78, 0x4E);
        PrintAt("\x82t\x82", 25, 1, 0x07);
        Locate(3, 7, 1);
    } else if (gMode == "watch" || gMode == "hold") {
        MouseReset(present);
    } else if (gMode == "presses") {
        MouseReset(present);
        for (int i = 0; i < 60; ++i) InKey();
        for (int button = 1; button <= 3; ++button) {
            int status, count, x, y;
            MousePresses(button, status, count, x, y);
            Log("button " + std::to_string(button) + " count " + std::to_string(count) + " at " +
                std::to_string(x) + "," + std::to_string(y) + " status " + std::to_string(status));
        }
        int status, count, x, y;
        MousePresses(1, status, count, x, y);
        Log("again " + std::to_string(count));
        return 0;
    } else if (gMode == "nomouse") {
        MouseReset(present);
        for (int i = 0; i < 10; ++i) InKey();
        int x = 9, y = 9, buttons = 9, status = 9, count = 9;
        MouseState(x, y, buttons);
        Log("reset " + std::to_string(present) + " state " + std::to_string(x) + "," +
            std::to_string(y) + "," + std::to_string(buttons));
        MousePresses(1, status, count, x, y);
        Log("presses " + std::to_string(status) + "," + std::to_string(count) + "," +
            std::to_string(x) + "," + std::to_string(y));
        Log("savesize " + std::to_string(MouseSaveSize()));
        return 0;
    } else if (gMode == "busy" || gMode == "idlecpu") {
        std::ofstream out(argc > 2 ? argv[2] : "/dev/null");
        Cls();
        for (int i = 0; i < 20; ++i) InKey();  // let start-up settle
        int64_t t0 = MonotonicMs(), cpu0 = CpuMs();
        if (gMode == "busy") {
            // A unit of work, a poll, and something drawn each time.
            for (int i = 0; i < 2000; ++i) {
                PrintAt(std::to_string(i), 5, 10, 0x1E);
                InKey();
            }
            out << MonotonicMs() - t0 << "\n";
        } else {
            while (MonotonicMs() - t0 < 2000) InKey();
            out << CpuMs() - cpu0 << "\n";
        }
        return 0;
    } else if (gMode == "idle") {
        for (int i = 0; i < 3000; ++i) {
            InKey();
            SleepMs(10);
        }
        Log("done");
        return 0;
    } else if (gMode == "parent") {
        PrintAt("parent screen", 20, 1, 0x1E);
    } else if (gMode == "child") {
        PrintAt("child started", 21, 1, 0x2F);
    }
    ReadKeys();
}
