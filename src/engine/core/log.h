#pragma once
// The engine log: plain text lines. The latest lines are kept in memory (the scenario runner and tests
// check them) and written to the sink: stderr by default, or a file.
//
// A fault in a frame repeats in every frame, so the sink writes a line once: a later equal line (same level
// and text) is only counted, and the count goes out as "(repeated N more times) TEXT" when the log is
// flushed (at the end of a run, and when the process exits). Memory keeps every line, up to the newest
// kLinesKept; older ones are forgotten, while line numbers keep counting from the launch.
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

// The kept lines, numbered from the first line since the last clear(). Lines before first() are
// forgotten; index only from first() to size() - 1.
class LogHistory {
public:
    std::size_t size() const { return m_forgotten + m_kept.size(); }
    bool empty() const { return m_kept.empty(); }
    std::size_t first() const { return m_forgotten; }
    const LogLine& operator[](std::size_t number) const { return m_kept[number - m_forgotten]; }
    const LogLine& front() const { return m_kept.front(); }
    const LogLine& back() const { return m_kept.back(); }
    auto begin() const { return m_kept.begin(); }
    auto end() const { return m_kept.end(); }

private:
    friend class Log;
    std::deque<LogLine> m_kept;
    std::size_t m_forgotten = 0;
};

class Log {
public:
    static constexpr std::size_t kLinesKept = 1 << 14;

    static void info(std::string_view text);
    static void warning(std::string_view text);
    static void error(std::string_view text);

    static const LogHistory& lines();
    static void clear();
    // Where lines go besides memory; an empty path means stderr. Returns false if the file cannot be opened.
    static bool setFile(const std::string& path);
    static void setEcho(bool echo);  // false: memory only (quiet tests)
    // Writes the counts of the lines the sink held back, and starts counting afresh.
    static void flush();

private:
    static void write(LogLevel level, std::string_view text);
};

}  // namespace engine
