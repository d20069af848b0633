#include "engine/core/log.h"

#include <cstdio>
#include <map>

namespace engine {

namespace {

// Distinct lines the sink remembers as written; past this many it flushes their counts and starts afresh,
// so a log of ever-new lines cannot grow the table without end.
constexpr std::size_t kLinesRemembered = 4096;

const char* prefix(LogLevel level) {
    switch (level) {
        case LogLevel::Warning:
            return "[warning] ";
        case LogLevel::Error:
            return "[error] ";
        default:
            return "";
    }
}

struct Repeats {
    LogLevel level;
    std::size_t count = 0;  // held back since the line was written
};

struct LogState {
    LogHistory history;
    std::FILE* file = nullptr;
    bool echo = true;
    std::map<std::string, Repeats> written;  // keyed by the prefixed text; flushed in its order

    std::FILE* sink() const { return file ? file : stderr; }

    void emit(std::string_view line) const {
        // Written whole: a text may hold a NUL that printf would stop at.
        std::FILE* out = sink();
        std::fwrite(line.data(), 1, line.size(), out);
        std::fputc('\n', out);
        std::fflush(out);
    }

    void flushRepeats() {
        for (const auto& [line, repeats] : written)
            if (repeats.count > 0)
                emit(std::string(prefix(repeats.level)) + "(repeated " + std::to_string(repeats.count) +
                     (repeats.count == 1 ? " more time) " : " more times) ") +
                     line.substr(std::string_view(prefix(repeats.level)).size()));
        written.clear();
    }

    ~LogState() {
        if (echo) flushRepeats();
        if (file) std::fclose(file);
    }
};

LogState& state() {
    static LogState s;
    return s;
}

}  // namespace

void Log::info(std::string_view text) {
    write(LogLevel::Info, text);
}
void Log::warning(std::string_view text) {
    write(LogLevel::Warning, text);
}
void Log::error(std::string_view text) {
    write(LogLevel::Error, text);
}

const LogHistory& Log::lines() {
    return state().history;
}
void Log::clear() {
    LogHistory& history = state().history;
    history.m_kept.clear();
    history.m_forgotten = 0;
}

bool Log::setFile(const std::string& path) {
    LogState& s = state();
    s.flushRepeats();
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
    if (path.empty()) return true;
    s.file = std::fopen(path.c_str(), "w");
    return s.file != nullptr;
}

void Log::setEcho(bool echo) {
    state().echo = echo;
}

void Log::flush() {
    LogState& s = state();
    if (s.echo) s.flushRepeats();
    s.written.clear();
}

void Log::write(LogLevel level, std::string_view text) {
    LogState& s = state();
    LogHistory& history = s.history;
    history.m_kept.push_back({level, std::string(text)});
    if (history.m_kept.size() > kLinesKept) {
        history.m_kept.pop_front();
        ++history.m_forgotten;
    }
    if (!s.echo) return;
    std::string line = std::string(prefix(level)) + std::string(text);
    if (auto seen = s.written.find(line); seen != s.written.end()) {
        ++seen->second.count;
        return;
    }
    if (s.written.size() >= kLinesRemembered) s.flushRepeats();
    s.emit(line);
    s.written.emplace(std::move(line), Repeats{level, 0});
}

}  // namespace engine
