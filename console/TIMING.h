// Clock, ticks, delays, sound and the system version.  Under the headless
// backend all of these run on the virtual clock.
#pragma once
#include <cstdint>
#include <string>

// Timer ticks since midnight, 18.2 a second.
int32_t TickCount();
// Waits (sleeping) until the tick count has changed n times; n <= 0 returns.
void WaitTicks(int n);
// Loops per tick for Delay.
int32_t CalibrateDelay();
// Pauses n units of loops \ 44 passes (about 1.25 ms each); sleeps.
void Delay(int n, int32_t loops);
// 330 style version; clears the system error state.
int DosVersion();

// Seconds since midnight with fractions.
double TimerSeconds();
// "mm-dd-yyyy" and "hh:mm:ss" of the current (or virtual) time.
std::string DateText();
std::string TimeText();
// Year, month, day of today.
void Today(int& year, int& month, int& day);
// Milliseconds on a monotonic (or virtual) clock.
int64_t MonotonicMs();
// Sleeps (or advances the virtual clock) ms milliseconds.
void SleepMs(int ms);

// The alert sound: the terminal bell.
void Bell();
