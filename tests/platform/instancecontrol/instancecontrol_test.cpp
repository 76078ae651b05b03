#include "platform/instancecontrol/InstanceControl.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "support/EnvGuard.h"
#include "support/TempDir.h"

using instancecontrol::TInstanceControl;

TEST(InstanceControl, OneInstancePerKeyUntilItEnds) {
    testsupport::TempDir runtime("instances");
    const testsupport::EnvGuard folder("XDG_RUNTIME_DIR", runtime.path());
    auto first = std::make_unique<TInstanceControl>("updateGlimora:/opt/a");
    EXPECT_TRUE(first->isFirstInstance());
    EXPECT_FALSE(TInstanceControl("updateGlimora:/opt/a").isFirstInstance());
    EXPECT_TRUE(TInstanceControl("updateGlimora:/opt/b").isFirstInstance());  // another installation

    first.reset();
    EXPECT_TRUE(std::filesystem::is_empty(runtime.path()));  // the last one leaves nothing behind
    TInstanceControl next("updateGlimora:/opt/a");
    EXPECT_TRUE(next.isFirstInstance());
    EXPECT_FALSE(TInstanceControl("updateGlimora:/opt/a").isFirstInstance());
}
