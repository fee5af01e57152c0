package com.tessaly.toolbox.instrument;

/** Test-side stand-in for the host class whose natives tqaardvarki2c implements. */
public class I2CAARDVARK {
    static {
        System.loadLibrary("tqaardvarki2c");
    }

    public native int nativeOpen(int port);
    public native int nativeClose(int handle);
    public native int[] nativeFindBoards();
    public native double nativeGetBoardSerial(int handle);
    public native double nativeGetBitRate(int handle);
    public native double nativeSetBitRate(int handle, int ignored, double kHz);
    public native int nativeGetHardwareTimeout(int handle);
    public native int nativeSetHardwareTimeout(int ignored, int handle, int milliseconds);
    public native boolean nativeGetPullupResistors(int handle);
    public native int nativeSetPullupResistors(int handle, boolean on);
    public native boolean nativeGetTargetPower(int handle);
    public native int nativeSetTargetPower(int handle, boolean on);
    public native Object[] nativeReadImpl(int handle, int ignored, int address, int count);
    public native int nativeWriteImpl(int handle, int ignored, int address, byte[] data, int count);
    public native Object[] nativeWriteExtImpl(int handle, int address, byte[] data, int count);
}
