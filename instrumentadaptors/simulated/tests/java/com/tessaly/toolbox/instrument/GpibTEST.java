package com.tessaly.toolbox.instrument;

import java.util.ArrayList;
import java.util.List;

/**
 * Test-side stand-in for the host class whose natives tqtestgpib implements. The simulated
 * asynchronous write reports to the object whose native was called, so it records too.
 */
public class GpibTEST implements GpibNatives {
    static {
        System.loadLibrary("tqtestgpib");
    }

    final List<Integer> actions = new ArrayList<>();

    public void queueAction(int value) {
        actions.add(value);
    }

    public native int Clear(int ud);
    public native int Close(int ud);
    public native int Create(int board, int primaryAddress, int secondaryAddress, double timeout, int eot, int eos);
    public native Object[] Find();
    public native int[] FindBoards();
    public native Object[] FindInstruments(int[] boards, String[] queries);
    public native byte[] GetAsyncReadData(int ud, int count);
    public native double GetDouble(int ud, int property);
    public native String HwInfo(int type);
    public native int Lines(int ignored, int ud, int line);
    public native int PPoll(int ignored, int ud);
    public native int PPollConfig(int ud, int line, int sense, int board);
    public native Object[] Read(int ud, int count);
    public native Object[] ReadBinary(int ud, int count, int typeCode);
    public native int ReadBinaryByteAsync(Object target, int ud, int count);
    public native int SPoll(int ud);
    public native int Set(int ud, int property, int value);
    public native int SetDouble(int ud, int property, double seconds);
    public native int StopAsync(int ud);
    public native String TranslateErrorCode(int ignored, int code);
    public native int Trigger(int ud);
    public native int Write(int ud, String text, int count);
    public native int WriteBinaryByte(int ud, byte[] data);
    public native int WriteBinaryChar(int ud, char[] data);
    public native int WriteBinaryShort(int ud, short[] data);
    public native int WriteBinaryInt(int ud, int[] data);
    public native int WriteBinaryFloat(int ud, float[] data);
    public native int WriteBinaryDouble(int ud, double[] data);
    public native int WriteBinaryByteAsync(Object target, int ud, byte[] data);
}
