package com.tessaly.toolbox.instrument;

import com.tessaly.toolbox.testmeas.util.TMException;

/**
 * How tqni845xi2c answers without its library and without devices. Argument: missing or none.
 */
public final class Ni845xSetupTest {
    interface Call {
        Object run() throws Exception;
    }

    private static String thrown(Call call) {
        try {
            return "no exception, result " + call.run();
        } catch (TMException e) {
            return e.getMessage();
        } catch (Exception e) {
            return "wrong exception " + e;
        }
    }

    public static void main(String[] args) {
        final boolean missing = args.length == 0 || args[0].equals("missing");
        final I2CNI845X ni = new I2CNI845X();
        final Check check = new Check();
        if (missing) {
            check.test("MissingLibraryThrows", () -> {
                final String text = "NI-845x library no-such-ni845x could not be loaded.";
                check.equal("boards", text, thrown(ni::nativeFindBoards));
                check.equal("open", text, thrown(() -> ni.nativeOpen(0)));
                check.equal("configuration", text, thrown(ni::nativeConfigurationOpen));
                check.equal("read", text, thrown(() -> ni.nativeReadImpl(1, 1, 0, 4)));
                check.equal("message", text, ni.nativeGetErrorMessageFromHardware(-1));
            });
        } else {
            check.test("NoDevicesFound", () -> {
                final String text = "No NI-845x device with that resource name was found.";
                check.equal("boards", text, thrown(ni::nativeFindBoards));
                check.equal("names", text, thrown(ni::nativeFindResourceNames));
                check.equal("open", text, thrown(() -> ni.nativeOpen(0)));
            });
        }
        System.exit(check.finish());
    }
}
