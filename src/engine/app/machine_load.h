#pragma once
// The machine's load average, for figures measured on a shared machine: a frame rate means little without
// how busy the machine was when it was taken.
#include <string>

namespace engine {

// "1.25 0.90 0.70": runnable tasks averaged over the last 1, 5 and 15 minutes, as the kernel reports them;
// empty where it does not.
std::string loadAverage();

}  // namespace engine
