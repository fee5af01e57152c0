// The binding's statuses when the Aardvark library cannot serve a call.
#include <gtest/gtest.h>

#include "spi/common/AardvarkLibrary.h"

using spidev::AardvarkLibrary;

TEST(AardvarkLibrary, MissingLibraryAnswersUnableToLoad) {
    AardvarkLibrary library("no-such-aardvark-library");
    EXPECT_EQ(library.open(0), AardvarkLibrary::kUnableToLoadLibrary);
    EXPECT_EQ(library.spiWrite(1, 0, nullptr, 0, nullptr), AardvarkLibrary::kUnableToLoadLibrary);
    EXPECT_EQ(library.statusString(0), nullptr);
    // The loader's negative status read as an unsigned 32-bit id.
    EXPECT_EQ(library.uniqueId(1), 4294967295u);
}

TEST(AardvarkLibrary, LibraryWithoutVersionIsIncompatible) {
    // A library that loads but is not an Aardvark library.
    AardvarkLibrary library(SIM_NI845X_PATH);
    EXPECT_EQ(library.open(0), AardvarkLibrary::kIncompatibleLibrary);
    EXPECT_EQ(library.targetPower(1, 3), AardvarkLibrary::kIncompatibleLibrary);
}

TEST(AardvarkLibrary, SimulatedLibraryServesTheCalls) {
    AardvarkLibrary library(SIM_AARDVARK_PATH);
    EXPECT_STREQ(library.statusString(-5), "invalid handle");
    EXPECT_EQ(library.configure(99, 3), -5);
}
