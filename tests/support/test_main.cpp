#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "register_all.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    registerAll();
    engine::Log::setEcho(false);  // tests read the log from memory
    return RUN_ALL_TESTS();
}
