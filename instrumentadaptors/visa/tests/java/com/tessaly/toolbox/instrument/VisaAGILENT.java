package com.tessaly.toolbox.instrument;

/** Test-side stand-in for the host class whose natives tqagilentvisa implements. */
public class VisaAGILENT implements VisaNatives {
    static {
        System.loadLibrary("tqagilentvisa");
    }

    public native int[] Create(Object target, String resource);
    public native int Close(int session, int rm);
    public native int EnableAction(int ignored, int session, int action, int state);
    public native int Clear(int session);
    public native String[] Find(String expression);
    public native String[] FindGPIB();
    public native String[] FindGPIBVXI();
    public native String[] FindSerial();
    public native String[] FindVXI();
    public native int Get(int session, int property);
    public native String[] GetAliasInfo(String resource);
    public native int GetVendor();
    public native Object HardwareInfo(int ignored, int type);
    public native Object[] Read(int session, int count);
    public native Object[] ReadBinary(int session, int count, int typeCode);
    public native int ReadBinaryByteAsync(int session, int count);
    public native byte[] GetAsyncReadData(int session, int count);
    public native int StopAsync(int session, int job);
    public native int Write(int session, String text, int count);
    public native int WriteBinaryByte(int session, byte[] data);
    public native int WriteBinaryChar(int session, char[] data);
    public native int WriteBinaryShort(int session, short[] data);
    public native int WriteBinaryInt(int session, int[] data);
    public native int WriteBinaryFloat(int session, float[] data);
    public native int WriteBinaryDouble(int session, double[] data);
    public native int WriteBinaryByteAsync(int session, byte[] data);
    public native int SPoll(int session);
    public native int Set(int session, int property, int value);
    public native int Trigger(int session);
    public native String TranslateErrorCode(int session, int status);
    public native long MapAddress(int session, int space, long offset, int size);
    public native int UnMapAddress(int session);
    public native Object[] MemRead(int session, int space, long offset, int count, int width);
    public native int MemWriteByte(int session, int space, byte[] data, long offset);
    public native int MemWriteShort(int session, int space, short[] data, long offset);
    public native int MemWriteInt(int session, int space, int[] data, long offset);
    public native Object MemoryPeek(int session, int width, long address, long index);
    public native void MemoryPokeByte(int session, long address, long offset, byte value);
    public native void MemoryPokeShort(int session, long address, long offset, short value);
    public native void MemoryPokeInt(int session, long address, long offset, int value);

}
