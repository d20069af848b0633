// The log's sink writes a line once and then only counts its repeats; memory keeps the newest lines, with
// line numbers that go on counting past the ones forgotten.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/log.h"

namespace {

using engine::Log;

class LogSink : public ::testing::Test {
protected:
    void SetUp() override {
        m_path = (std::filesystem::temp_directory_path() /
                  ("yingling_log_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt"))
                     .string();
        Log::clear();
        Log::setEcho(true);
        ASSERT_TRUE(Log::setFile(m_path));
    }
    void TearDown() override {
        Log::setFile("");
        Log::setEcho(false);
        std::filesystem::remove(m_path);
    }
    std::string written() {
        Log::flush();
        std::ifstream in(m_path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string m_path;
};

// A missing reference used in every frame, between the lines of another fault and a line said once.
TEST_F(LogSink, ARepeatedLineIsWrittenOnceThenCounted) {
    const std::string missing = "MissingReferenceException: ProbeScript on 'Holder' used its field 'target'";
    Log::info("first frame");
    for (int frame = 0; frame < 1000; ++frame) {
        Log::error(missing);
        Log::warning("Slow frame");
    }
    Log::info("last frame");
    EXPECT_EQ(written(), "first frame\n[error] " + missing +
                             "\n[warning] Slow frame\nlast frame\n"
                             "[error] (repeated 999 more times) " +
                             missing + "\n[warning] (repeated 999 more times) Slow frame\n");
    // Memory still has every line, for the checks that count them.
    EXPECT_EQ(Log::lines().size(), 2002u);
}

// Counting starts afresh after a flush: the line after it is written again, as the first of its kind.
TEST_F(LogSink, AfterAFlushALineIsWrittenAgain) {
    Log::error("same");
    Log::error("same");
    Log::flush();
    Log::error("same");
    EXPECT_EQ(written(), "[error] same\n[error] (repeated 1 more time) same\n[error] same\n");
}

TEST_F(LogSink, ALineWithANulIsWrittenWhole) {
    Log::error(std::string("key 'a\0b' unknown", 17));
    EXPECT_EQ(written(), std::string("[error] key 'a\0b' unknown\n", 26));
}

TEST(LogMemory, KeepsTheNewestLinesAndGoesOnCounting) {
    Log::clear();
    const std::size_t extra = 10;
    for (std::size_t i = 0; i < Log::kLinesKept + extra; ++i) Log::info("line " + std::to_string(i));
    const auto& lines = Log::lines();
    EXPECT_EQ(lines.size(), Log::kLinesKept + extra);
    EXPECT_EQ(lines.first(), extra);
    EXPECT_EQ(lines[lines.first()].text, "line " + std::to_string(extra));
    EXPECT_EQ(lines.back().text, "line " + std::to_string(Log::kLinesKept + extra - 1));
    EXPECT_EQ(static_cast<std::size_t>(std::distance(lines.begin(), lines.end())), Log::kLinesKept);
    Log::clear();
    EXPECT_EQ(Log::lines().size(), 0u);
}

}  // namespace
