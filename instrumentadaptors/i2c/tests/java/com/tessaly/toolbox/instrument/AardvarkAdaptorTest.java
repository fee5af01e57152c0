package com.tessaly.toolbox.instrument;

/**
 * End-to-end checks of tqaardvarki2c against the simulated Aardvark library: two adapters
 * (port 1 cannot switch pull-ups or power) on a bus with a memory device at 0x50 and a control
 * device at 0x08 that makes the memory fail its next transfers.
 */
public final class AardvarkAdaptorTest {
    private static final int MEMORY = 0x50;
    private static final int CONTROL = 0x08;
    private static final int UNABLE_TO_OPEN = -7;
    private static final int INVALID_HANDLE = -9;
    private static final int ADDRESS_NACK = -201;
    private static final int BUS_ERROR = -202;
    private static final int BAD_ARGUMENT = -300;
    private static final int IN_USE = 0x8000;

    private final Check check = new Check();
    private final I2CAARDVARK aa = new I2CAARDVARK();

    public static void main(String[] args) {
        System.exit(new AardvarkAdaptorTest().run());
    }

    private int run() {
        check.test("FindOpenAndClose", this::findOpenAndClose);
        check.test("OpenSetsUpTheAdapter", this::openSetsUp);
        check.test("MemoryWriteAndReadKeepEveryByte", this::memory);
        check.test("NackAndBusErrorComeBackAsStatuses", this::failures);
        check.test("CountsAreCheckedAgainstTheData", this::counts);
        check.test("BitRateAndBusTimeout", this::rates);
        check.test("PullupsAndPowerSayWhetherTheyWereTaken", this::switches);
        check.test("SerialIsUnsigned", this::serial);
        return check.finish();
    }

    private int open(int port) {
        final int handle = aa.nativeOpen(port);
        if (handle <= 0) throw new IllegalStateException("nativeOpen gave " + handle);
        return handle;
    }

    private void control(int handle, int... command) {
        final byte[] bytes = new byte[command.length];
        for (int i = 0; i < command.length; i++) bytes[i] = (byte) command[i];
        check.equal("control", bytes.length, aa.nativeWriteImpl(handle, 0, CONTROL, bytes, bytes.length));
    }

    private Object[] readAt(int handle, int register, int count) {
        check.equal("pointer", 1, aa.nativeWriteImpl(handle, 0, MEMORY, new byte[] {(byte) register}, 1));
        return aa.nativeReadImpl(handle, 0, MEMORY, count);
    }

    private void findOpenAndClose() {
        check.equal("boards", new int[] {0, 1}, aa.nativeFindBoards());
        final int h = open(0);
        check.equal("in use", new int[] {IN_USE, 1}, aa.nativeFindBoards());
        check.equal("second open", UNABLE_TO_OPEN, aa.nativeOpen(0));
        check.equal("missing port", UNABLE_TO_OPEN, aa.nativeOpen(5));
        check.equal("close", 1, aa.nativeClose(h));
        check.equal("free again", new int[] {0, 1}, aa.nativeFindBoards());
        check.equal("read after close", new Object[] {INVALID_HANDLE}, aa.nativeReadImpl(h, 0, MEMORY, 1));
    }

    private void openSetsUp() {
        final int h = open(0);
        check.isTrue("pull-ups on", aa.nativeGetPullupResistors(h));
        check.isTrue("power on", aa.nativeGetTargetPower(h));
        check.equal("bit rate", 100.0, aa.nativeGetBitRate(h));
        aa.nativeClose(h);
    }

    private void memory() {
        final int h = open(0);
        control(h, 'R');
        final byte[] data = {0x10, 1, (byte) 0x80, (byte) 0xFF, 0};
        check.equal("write", 5, aa.nativeWriteImpl(h, 0, MEMORY, data, 5));
        check.equal("read", new Object[] {new byte[] {1, (byte) 0x80, (byte) 0xFF, 0}, 4},
                readAt(h, 0x10, 4));
        check.equal("write ext", new Object[] {3, 0},
                aa.nativeWriteExtImpl(h, MEMORY, new byte[] {0x20, 7, 8}, 3));
        check.equal("read ext", new Object[] {new byte[] {7, 8}, 2}, readAt(h, 0x20, 2));
        aa.nativeClose(h);
    }

    private void failures() {
        final int h = open(0);
        control(h, 'R');
        control(h, 'N', 1);
        check.equal("nack read", new Object[] {ADDRESS_NACK}, aa.nativeReadImpl(h, 0, MEMORY, 2));
        check.equal("after nack", 2, ((Object[]) aa.nativeReadImpl(h, 0, MEMORY, 2)).length);
        check.equal("nobody at 0x51", ADDRESS_NACK,
                aa.nativeWriteImpl(h, 0, 0x51, new byte[] {0}, 1));
        control(h, 'F', 2);
        check.equal("bus error write", BUS_ERROR, aa.nativeWriteImpl(h, 0, MEMORY, new byte[] {0, 1}, 2));
        check.equal("bus error ext", new Object[] {0, BUS_ERROR},
                aa.nativeWriteExtImpl(h, MEMORY, new byte[] {0, 1}, 2));
        check.equal("nothing stored", new Object[] {new byte[] {0}, 1}, readAt(h, 0, 1));
        aa.nativeClose(h);
    }

    private void counts() {
        final int h = open(0);
        control(h, 'R');
        final byte[] four = {0x30, 1, 2, 3};
        check.equal("count beyond array", BAD_ARGUMENT, aa.nativeWriteImpl(h, 0, MEMORY, four, 10));
        check.equal("negative count", BAD_ARGUMENT, aa.nativeWriteImpl(h, 0, MEMORY, four, -1));
        check.equal("null array", BAD_ARGUMENT, aa.nativeWriteImpl(h, 0, MEMORY, null, 0));
        check.equal("ext beyond array", new Object[] {0, BAD_ARGUMENT},
                aa.nativeWriteExtImpl(h, MEMORY, four, 5));
        check.equal("negative read", new Object[] {BAD_ARGUMENT}, aa.nativeReadImpl(h, 0, MEMORY, -1));
        check.equal("read beyond 16 bits", new Object[] {BAD_ARGUMENT},
                aa.nativeReadImpl(h, 0, MEMORY, 70000));
        check.equal("untouched", new Object[] {new byte[] {0, 0, 0}, 3}, readAt(h, 0x31, 3));
        // Only count bytes leave: the register pointer and one data byte.
        check.equal("part of the array", 2, aa.nativeWriteImpl(h, 0, MEMORY, four, 2));
        check.equal("one byte stored", new Object[] {new byte[] {1, 0}, 2}, readAt(h, 0x30, 2));
        aa.nativeClose(h);
    }

    private void rates() {
        final int h = open(0);
        check.equal("set truncates", 400.0, aa.nativeSetBitRate(h, 0, 400.7));
        check.equal("get", 400.0, aa.nativeGetBitRate(h));
        check.equal("adapter limit", 800.0, aa.nativeSetBitRate(h, 0, 1000.0));
        check.equal("not a number", (double) BAD_ARGUMENT, aa.nativeSetBitRate(h, 0, Double.NaN));
        check.equal("too large", (double) BAD_ARGUMENT, aa.nativeSetBitRate(h, 0, 1e12));
        check.equal("unchanged", 800.0, aa.nativeGetBitRate(h));
        check.equal("timeout set", 150, aa.nativeSetHardwareTimeout(0, h, 150));
        check.equal("timeout get", 150, aa.nativeGetHardwareTimeout(h));
        check.equal("closed handle", (double) INVALID_HANDLE, aa.nativeGetBitRate(h + 5));
        aa.nativeClose(h);
    }

    private void switches() {
        final int h = open(0);
        check.equal("pull-ups off", 0, aa.nativeSetPullupResistors(h, false));
        check.isTrue("reads off", !aa.nativeGetPullupResistors(h));
        check.equal("pull-ups on", 0, aa.nativeSetPullupResistors(h, true));
        check.equal("power off", 0, aa.nativeSetTargetPower(h, false));
        check.isTrue("power reads off", !aa.nativeGetTargetPower(h));
        final int fixed = open(1);
        check.equal("not taken", 255, aa.nativeSetPullupResistors(fixed, true));
        check.equal("switching off agrees", 0, aa.nativeSetPullupResistors(fixed, false));
        check.equal("power not taken", 255, aa.nativeSetTargetPower(fixed, true));
        check.isTrue("fixed reads off", !aa.nativeGetPullupResistors(fixed));
        aa.nativeClose(fixed);
        aa.nativeClose(h);
    }

    private void serial() {
        final int h = open(0);
        check.equal("above 2^31", 3000000001.0, aa.nativeGetBoardSerial(h));
        aa.nativeClose(h);
    }
}
