package com.tessaly.toolbox.instrument;

import com.tessaly.toolbox.testmeas.util.TMException;

/**
 * End-to-end checks of tqni845xi2c against the simulated NI-845x library: two devices on a bus
 * with a memory device at 0x50 and a control device at 0x08 that makes the memory fail its
 * next transfers. Every failure reaches Java as a TMException with the vendor's text.
 */
public final class Ni845xAdaptorTest {
    private static final int MEMORY = 0x50;
    private static final int CONTROL = 0x08;
    private static final String NACK = "The I2C slave did not acknowledge its address.";
    private static final String BUS_ERROR = "I2C bus error: SDA held low for more than 25 \u00B5s.";
    private static final String BAD_HANDLE = "Invalid device or configuration handle.";

    interface Call {
        Object run() throws Exception;
    }

    private final Check check = new Check();
    private final I2CNI845X ni = new I2CNI845X();

    public static void main(String[] args) {
        System.exit(new Ni845xAdaptorTest().run());
    }

    private int run() {
        check.test("FindBoardsAndNames", this::find);
        check.test("OpenByIndex", this::openByIndex);
        check.test("ConfigurationAddressAndClock", this::configuration);
        check.test("MemoryWriteAndReadKeepEveryByte", this::memory);
        check.test("FailuresThrowWithTheVendorsText", this::failures);
        check.test("CountsAreCheckedAgainstTheData", this::counts);
        check.test("DeviceSettings", this::deviceSettings);
        return check.finish();
    }

    /** The message of the TMException the call throws, or a note that it threw none. */
    private String thrown(Call call) {
        try {
            return "no exception, result " + call.run();
        } catch (TMException e) {
            return e.getMessage();
        } catch (Exception e) {
            return "wrong exception " + e;
        }
    }

    private int config(int address) throws TMException {
        final int cfg = ni.nativeConfigurationOpen();
        ni.nativeSetRemoteAddress(cfg, address);
        return cfg;
    }

    private void find() throws TMException {
        check.equal("boards", new int[] {0, 1}, ni.nativeFindBoards());
        check.equal("names", new String[] {"SIM845X::0::INSTR", "SIM845X::1::INSTR"},
                ni.nativeFindResourceNames());
    }

    private void openByIndex() throws TMException {
        final int first = ni.nativeOpen(0);
        final int second = ni.nativeOpen(1);
        check.isTrue("handles", first > 0 && second > 0 && first != second);
        check.equal("index n", -1, ni.nativeOpen(2));
        check.equal("negative", -1, ni.nativeOpen(-1));
        check.equal("close", 0, ni.nativeClose(first));
        check.equal("close twice", BAD_HANDLE, thrown(() -> ni.nativeClose(first)));
        ni.nativeClose(second);
    }

    private void configuration() throws TMException {
        final int cfg = config(MEMORY);
        check.equal("address", MEMORY, ni.nativeGetAddress(cfg));
        check.equal("asked for", 100.9, ni.nativeSetBitRate(0, cfg, 100.9));
        check.equal("truncated", 100.0, ni.nativeGetBitRate(0, cfg));
        // A warning status throws as well; the device keeps the coerced rate.
        check.equal("coerced", "Warning: the I2C clock rate was coerced to 400 kHz.",
                thrown(() -> ni.nativeSetBitRate(0, cfg, 1000.0)));
        check.equal("rate now", 400.0, ni.nativeGetBitRate(0, cfg));
        check.isTrue("not a number", !thrown(() -> ni.nativeSetBitRate(0, cfg, Double.NaN))
                .startsWith("no exception"));
        ni.nativeConfigurationClose(cfg);
        check.equal("closed", BAD_HANDLE, thrown(() -> ni.nativeGetAddress(cfg)));
        check.equal("closed rate", BAD_HANDLE, thrown(() -> ni.nativeGetBitRate(0, cfg)));
        check.equal("close twice", BAD_HANDLE, thrown(() -> {
            ni.nativeConfigurationClose(cfg);
            return null;
        }));
    }

    private void memory() throws TMException {
        final int dev = ni.nativeOpen(0);
        final int mem = config(MEMORY);
        final int ctl = config(CONTROL);
        ni.nativeWriteImpl(dev, ctl, 0, new byte[] {'R'}, 1);
        check.equal("write", 4, ni.nativeWriteImpl(dev, mem, 0, new byte[] {0x10, 1, (byte) 0x80, (byte) 0xFF}, 4));
        check.equal("pointer", 1, ni.nativeWriteImpl(dev, mem, 0, new byte[] {0x10}, 1));
        check.equal("read", new Object[] {new byte[] {1, (byte) 0x80, (byte) 0xFF}, 3, 0},
                ni.nativeReadImpl(dev, mem, 0, 3));
        ni.nativeClose(dev);
    }

    private void failures() throws TMException {
        final int dev = ni.nativeOpen(0);
        final int mem = config(MEMORY);
        final int ctl = config(CONTROL);
        ni.nativeWriteImpl(dev, ctl, 0, new byte[] {'N', 1}, 2);
        check.equal("nack read", NACK, thrown(() -> ni.nativeReadImpl(dev, mem, 0, 2)));
        check.equal("after nack", 3, ni.nativeReadImpl(dev, mem, 0, 2).length);
        ni.nativeWriteImpl(dev, ctl, 0, new byte[] {'F', 1}, 2);
        check.equal("bus error write", BUS_ERROR,
                thrown(() -> ni.nativeWriteImpl(dev, mem, 0, new byte[] {0, 1}, 2)));
        check.equal("nobody at 0x51", NACK,
                thrown(() -> ni.nativeWriteImpl(dev, config(0x51), 0, new byte[] {0}, 1)));
        check.equal("text", NACK, ni.nativeGetErrorMessageFromHardware(-301742));
        check.equal("text of a warning", "Warning: the I2C clock rate was coerced to 400 kHz.",
                ni.nativeGetErrorMessageFromHardware(301711));
        check.equal("success text", "Success.", ni.nativeGetErrorMessageFromHardware(0));
        ni.nativeClose(dev);
        check.equal("closed device", BAD_HANDLE, thrown(() -> ni.nativeReadImpl(dev, mem, 0, 1)));
    }

    private void counts() throws TMException {
        final int dev = ni.nativeOpen(0);
        final int mem = config(MEMORY);
        final int ctl = config(CONTROL);
        ni.nativeWriteImpl(dev, ctl, 0, new byte[] {'R'}, 1);
        final byte[] three = {0x40, 5, 6};
        check.isTrue("beyond array", !thrown(() -> ni.nativeWriteImpl(dev, mem, 0, three, 10))
                .startsWith("no exception"));
        check.isTrue("null array", !thrown(() -> ni.nativeWriteImpl(dev, mem, 0, null, 1))
                .startsWith("no exception"));
        check.isTrue("negative read", !thrown(() -> ni.nativeReadImpl(dev, mem, 0, -1))
                .startsWith("no exception"));
        ni.nativeWriteImpl(dev, mem, 0, new byte[] {0x40}, 1);
        check.equal("untouched", new Object[] {new byte[] {0, 0}, 2, 0}, ni.nativeReadImpl(dev, mem, 0, 2));
        check.equal("part of the array", 2, ni.nativeWriteImpl(dev, mem, 0, three, 2));
        ni.nativeWriteImpl(dev, mem, 0, new byte[] {0x40}, 1);
        check.equal("one byte stored", new Object[] {new byte[] {5, 0}, 2, 0},
                ni.nativeReadImpl(dev, mem, 0, 2));
        ni.nativeClose(dev);
    }

    private void deviceSettings() throws TMException {
        final int dev = ni.nativeOpen(1);
        check.equal("timeout", 500, ni.nativeSetHardwareTimeout(dev, 0, 500));
        check.equal("pull-ups", 0, ni.nativeSetPullupResistors(dev, true));
        ni.nativeClose(dev);
        check.equal("pull-ups closed", BAD_HANDLE, thrown(() -> ni.nativeSetPullupResistors(dev, false)));
        check.equal("timeout closed", BAD_HANDLE, thrown(() -> ni.nativeSetHardwareTimeout(dev, 0, 5)));
    }
}
