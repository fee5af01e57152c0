package com.tessaly.toolbox.instrument;

/**
 * How tqaardvarki2c answers when the library is missing or too old, and with more adapters
 * attached than it has room for. Argument: missing, old or ten.
 */
public final class AardvarkSetupTest {
    public static void main(String[] args) {
        final String mode = args.length > 0 ? args[0] : "missing";
        final I2CAARDVARK aa = new I2CAARDVARK();
        final Check check = new Check();
        switch (mode) {
            case "missing":
                check.test("MissingLibraryGivesUnableToLoad", () -> {
                    check.equal("open", -1, aa.nativeOpen(0));
                    check.equal("boards", null, aa.nativeFindBoards());
                    check.equal("read", new Object[] {-1}, aa.nativeReadImpl(1, 0, 0x50, 4));
                    check.equal("write", -1, aa.nativeWriteImpl(1, 0, 0x50, new byte[] {0}, 1));
                    check.equal("bit rate", -1.0, aa.nativeGetBitRate(1));
                    check.equal("serial", -1.0, aa.nativeGetBoardSerial(1));
                    check.equal("pull-ups", 255, aa.nativeSetPullupResistors(1, true));
                });
                break;
            case "old":
                check.test("OldLibraryIsIncompatible", () -> {
                    check.equal("open", -4, aa.nativeOpen(0));
                    check.equal("boards", null, aa.nativeFindBoards());
                    check.equal("ext", new Object[] {0, -4},
                            aa.nativeWriteExtImpl(1, 0x50, new byte[] {0}, 1));
                });
                break;
            default:
                check.test("TenAdaptersGiveEightPorts", () -> {
                    check.equal("ports", new int[] {0, 1, 2, 3, 4, 5, 6, 7}, aa.nativeFindBoards());
                    final int h = aa.nativeOpen(9);
                    check.isTrue("the tenth opens", h > 0);
                    check.equal("still eight", 8, aa.nativeFindBoards().length);
                    aa.nativeClose(h);
                });
                break;
        }
        System.exit(check.finish());
    }
}
