/*
 * Takes the first three figures from /proc/loadavg and prints them to two decimals; an unreadable
 * file gives an empty string.
 */
#include "engine/app/machine_load.h"

#include <cstdio>
#include <fstream>

namespace engine {

std::string loadAverage() {
    std::ifstream file("/proc/loadavg");
    double one = 0, five = 0, fifteen = 0;
    if (!(file >> one >> five >> fifteen)) return "";
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f", one, five, fifteen);
    return text;
}

}  // namespace engine
