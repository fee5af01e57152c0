package com.tessaly.toolbox.instrument;

/** Test-side stand-in for the host class whose natives tqagilentgpib implements. */
public class GpibAGILENT {
    static {
        System.loadLibrary("tqagilentgpib");
    }

    /** Read by Set: the termination character and mode that the other property leaves. */
    public int eosCharCode;
    public int eosMode;

    public native int Clear(int session);
    public native int Close(int session);
    public native int Create(int board, int primaryAddress, int secondaryAddress, double timeout, int eot, int eos);
    public native Object[] Find();
    public native int[] FindBoards();
    public native Object[] FindInstruments(int[] boards, String[] queries);
    public native double GetDouble(int session, int property);
    public native String HwInfo(int type);
    public native int Lines(int ignored, int board, int line);
    public native int PPoll(int session, int ignored);
    public native int PPollConfig(int session, int line, int sense, int board);
    public native Object[] Read(int session, int count);
    public native Object[] ReadBinary(int session, int count, int typeCode);
    public native int SPoll(int session);
    public native int Set(int session, int property, int value);
    public native int SetDouble(int session, int property, double seconds);
    public native int StopAsync(int ignored);
    public native String TranslateErrorCode(int ignored, int code);
    public native int Trigger(int session);
    public native int Write(int session, String text, int count, int end);
    public native int WriteBinaryByte(int session, byte[] data, int ignored, int end);
    public native int WriteBinaryChar(int session, char[] data, int ignored, int end);
    public native int WriteBinaryShort(int session, short[] data, int ignored, int end);
    public native int WriteBinaryInt(int session, int[] data, int ignored, int end);
    public native int WriteBinaryFloat(int session, float[] data, int ignored, int end);
    public native int WriteBinaryDouble(int session, double[] data, int ignored, int end);
}
