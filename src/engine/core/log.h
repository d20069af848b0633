#pragma once
// The engine log: plain text lines. Every line is kept in memory (the scenario runner checks them) and
// written to the sink: stderr by default, or a file.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
public:
    static void info(std::string_view text);
    static void warning(std::string_view text);
    static void error(std::string_view text);

    static const std::vector<LogLine>& lines();
    static void clear();
    // Where lines go besides memory; an empty path means stderr. Returns false if the file cannot be opened.
    static bool setFile(const std::string& path);
    static void setEcho(bool echo);  // false: memory only (quiet tests)

private:
    static void write(LogLevel level, std::string_view text);
};

}  // namespace engine
