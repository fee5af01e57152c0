/*
 * Checks the built kernels as shared objects: which ones exist, and which symbols they expose. One
 * test reads the symbol table from the file, the other asks the dynamic loader.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "ElfSymbols.h"
#include "KernelHarness.h"

using namespace zvx_test;

TEST(KernelExports, EveryKernelIsNamedWithoutPrefixAndExportsOnlyItsGateway) {
    std::vector<std::string> expected{
        "zvx_build_date",           "zvx_pdf_convolve",           "zvx_pdf_convolve_matrix",
        "zvx_bin_pdf_matrix",       "zvx_bin_pdf_matrix_final",   "zvx_segment_pdf_extract",
        "zvx_bin_cumulative_pdf",   "zvx_value_weight_shrink",    "zvx_interp_linear",
        "zvx_wave_compose",         "zvx_wave_ddj_compose",       "zvx_rf_wave_accumulate",
        "zvx_edge_accumulate",      "zvx_nrz_tx_wave_jitter",     "zvx_pam_tx_wave_jitter",
        "zvx_tx_wave_jitter_merge", "zvx_threshold_cross_double", "zvx_jitter_voltage",
        "zvx_setup_hold_voltage",   "zvx_wave_fine_crossings",    "zvx_rx_clock_edge_adjust",
        "zvx_threshold_cross",      "zvx_lock_loop_filter_step",  "zvx_type2_loop_step",
        "zvx_delay_lock_loop",      "zvx_ctle_transient",         "zvx_eye_density_rxnoise"};
    std::vector<std::string> built = kernelNames();
    // Only the listed names are required. Further kernels may exist, and the loop below checks
    // them as well.
    for (const std::string& name : expected) {
        EXPECT_NE(std::find(built.begin(), built.end(), name), built.end()) << name;
    }
    for (const std::string& name : kernelNames()) {
        SCOPED_TRACE(name);
        std::string error;
        std::vector<std::string> symbols = exportedDefinedSymbols(kernelPath(name), &error);
        ASSERT_TRUE(error.empty()) << error;
        // Comparing the whole list makes one extra exported symbol fail the test.
        EXPECT_EQ(symbols, std::vector<std::string>{"zvxFunction"});
        EXPECT_TRUE(loadKernel(name));
    }
}

TEST(KernelExports, HelpersAreNotReachableThroughTheLoader) {
    // The common checks and the loops are linked into every kernel but stay local to it.
    std::unique_ptr<void, int (*)(void*)> handle(
        dlopen(kernelPath("zvx_pdf_convolve").c_str(), RTLD_NOW | RTLD_LOCAL), dlclose);
    // The handle closes the library when the test ends, and a null handle is never passed to
    // dlclose.
    ASSERT_TRUE(handle) << dlerror();
    // Finding the gateway first shows that lookups through this handle work, which gives the null
    // results below their meaning.
    EXPECT_NE(dlsym(handle.get(), "zvxFunction"), nullptr);
    // Mangled C++ names encode the parameter types, so these strings must follow the helpers'
    // signatures.
    for (const char* hidden : {"_ZN3zvx12convolvePdfsERKNS_10PdfColumnsES2_mmRKNS_8RowListsEPdS6_",
                               "_ZN3zvx6refuseERKNS_7RefusalE"}) {
        EXPECT_EQ(dlsym(handle.get(), hidden), nullptr) << hidden;
    }
}
