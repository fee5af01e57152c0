package com.tessaly.toolbox.instrument;

/** A build whose VISA library cannot be loaded opens nothing and finds nothing. */
public final class VisaMissingLibraryTest {
    private static final int LIBRARY_NFOUND = 0xBFFF009E;

    public static void main(String[] args) {
        final VisaNI visa = new VisaNI();
        final Check check = new Check();
        check.test("MissingLibraryGivesNothing", () -> {
            check.equal("create", null, visa.Create(new AsyncRecorder(), "GPIB0::5::INSTR"));
            check.equal("find", null, visa.FindGPIB());
            check.equal("alias", null, visa.GetAliasInfo("scope"));
            check.equal("vendor", 0, visa.GetVendor());
            check.equal("version", 0, visa.HardwareInfo(0, 5));
            check.equal("read", new Object[] {LIBRARY_NFOUND}, visa.Read(1, 10));
            check.equal("write", LIBRARY_NFOUND, visa.Write(1, "*IDN?", 5));
            check.equal("get", LIBRARY_NFOUND, visa.Get(1, 8));
            check.equal("text", "", visa.TranslateErrorCode(1, LIBRARY_NFOUND));
            check.equal("async without a session", 0xBFFF0071, visa.ReadBinaryByteAsync(1, 10));
        });
        System.exit(check.finish());
    }
}
