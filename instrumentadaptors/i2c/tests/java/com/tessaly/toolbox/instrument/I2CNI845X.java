package com.tessaly.toolbox.instrument;

import com.tessaly.toolbox.testmeas.util.TMException;

/** Test-side stand-in for the host class whose natives tqni845xi2c implements. */
public class I2CNI845X {
    static {
        System.loadLibrary("tqni845xi2c");
    }

    public native int[] nativeFindBoards() throws TMException;
    public native String[] nativeFindResourceNames() throws TMException;
    public native int nativeOpen(int index) throws TMException;
    public native int nativeClose(int device) throws TMException;
    public native int nativeConfigurationOpen() throws TMException;
    public native void nativeConfigurationClose(int configuration) throws TMException;
    public native void nativeSetRemoteAddress(int configuration, int address) throws TMException;
    public native int nativeGetAddress(int configuration) throws TMException;
    public native double nativeSetBitRate(int ignored, int configuration, double kHz) throws TMException;
    public native double nativeGetBitRate(int ignored, int configuration) throws TMException;
    public native int nativeSetHardwareTimeout(int device, int ignored, int milliseconds) throws TMException;
    public native int nativeSetPullupResistors(int device, boolean on) throws TMException;
    public native Object[] nativeReadImpl(int device, int configuration, int ignored, int count) throws TMException;
    public native int nativeWriteImpl(int device, int configuration, int ignored, byte[] data, int count) throws TMException;
    public native String nativeGetErrorMessageFromHardware(int status);
}
