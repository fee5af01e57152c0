#include <dlfcn.h>
#include <gtest/gtest.h>

#include "ElfSymbols.h"
#include "KernelHarness.h"

using namespace zvx_test;

TEST(KernelExports, EveryKernelIsNamedWithoutPrefixAndExportsOnlyItsGateway) {
    ASSERT_GE(kernelNames().size(), 3u);
    for (const std::string& name : kernelNames()) {
        SCOPED_TRACE(name);
        std::string error;
        std::vector<std::string> symbols = exportedDefinedSymbols(kernelPath(name), &error);
        ASSERT_TRUE(error.empty()) << error;
        EXPECT_EQ(symbols, std::vector<std::string>{"zvxFunction"});
        EXPECT_TRUE(loadKernel(name));
    }
}

TEST(KernelExports, HelpersAreNotReachableThroughTheLoader) {
    // The common checks and the loops are linked into every kernel but stay local to it.
    std::unique_ptr<void, int (*)(void*)> handle(
        dlopen(kernelPath("zvx_pdf_convolve").c_str(), RTLD_NOW | RTLD_LOCAL), dlclose);
    ASSERT_TRUE(handle) << dlerror();
    EXPECT_NE(dlsym(handle.get(), "zvxFunction"), nullptr);
    for (const char* hidden : {"_ZN3zvx12convolvePdfsERKNS_10PdfColumnsES2_mmRKNS_8RowListsEPdS6_",
                               "_ZN3zvx6refuseERKNS_7RefusalE"}) {
        EXPECT_EQ(dlsym(handle.get(), hidden), nullptr) << hidden;
    }
}
