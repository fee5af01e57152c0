package com.tessaly.toolbox.instrument;

/**
 * An adaptor whose driver library cannot be loaded reports EDVR: code 0, read by
 * TranslateErrorCode as a missing board. Argument: NI or ICS.
 */
public final class GpibMissingDriverTest {
    public static void main(String[] args) {
        final boolean ni = args.length == 0 || args[0].equals("NI");
        final GpibNatives gpib = ni ? new GpibNI() : new GpibICS();
        final Check check = new Check();
        check.test("MissingDriverLooksLikeMissingBoard", () -> {
            check.equal("create", 0, gpib.Create(0, 5, 0, 10.0, 1, 0));
            check.equal("boards", null, gpib.FindBoards());
            check.equal("scan", null, gpib.FindInstruments(new int[] {0}, new String[] {"*IDN?"}));
            check.equal("read", new Object[] {0}, gpib.Read(32, 10));
            check.equal("write", 0, gpib.Write(32, "*IDN?", 5));
            check.equal("timeout", 0.0, gpib.GetDouble(32, 5));
            check.equal("text", (ni ? "NI: " : "ICS: ")
                    + "The specified board is not installed or configured properly.",
                    gpib.TranslateErrorCode(0, 0));
        });
        System.exit(check.finish());
    }
}
