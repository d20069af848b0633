#include "engine/core/log.h"

#include <cstdio>

namespace engine {

namespace {
struct LogState {
    std::vector<LogLine> lines;
    std::FILE* file = nullptr;
    bool echo = true;
};
LogState& state() {
    static LogState s;
    return s;
}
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

const std::vector<LogLine>& Log::lines() {
    return state().lines;
}
void Log::clear() {
    state().lines.clear();
}

bool Log::setFile(const std::string& path) {
    LogState& s = state();
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
    if (path.empty()) return true;
    s.file = std::fopen(path.c_str(), "w");
    return s.file != nullptr;
}

void Log::setEcho(bool echo) {
    state().echo = echo;
}

void Log::write(LogLevel level, std::string_view text) {
    LogState& s = state();
    s.lines.push_back({level, std::string(text)});
    if (!s.echo) return;
    std::FILE* out = s.file ? s.file : stderr;
    std::fprintf(out, "%s%.*s\n", prefix(level), static_cast<int>(text.size()), text.data());
    std::fflush(out);
}

}  // namespace engine
