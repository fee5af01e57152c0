package com.tessaly.toolbox.instrument;

/** The natives that GpibNI and GpibICS share, so one test runs over both. */
interface GpibNatives {
    int Clear(int ud);
    int Close(int ud);
    int Create(int board, int primaryAddress, int secondaryAddress, double timeout, int eot, int eos);
    Object[] Find();
    int[] FindBoards();
    Object[] FindInstruments(int[] boards, String[] queries);
    byte[] GetAsyncReadData(int ud, int count);
    double GetDouble(int ud, int property);
    String HwInfo(int type);
    int Lines(int ignored, int ud, int line);
    int PPoll(int ignored, int ud);
    int PPollConfig(int ud, int line, int sense, int board);
    Object[] Read(int ud, int count);
    Object[] ReadBinary(int ud, int count, int typeCode);
    int ReadBinaryByteAsync(Object target, int ud, int count);
    int SPoll(int ud);
    int Set(int ud, int property, int value);
    int SetDouble(int ud, int property, double seconds);
    int StopAsync(int ud);
    String TranslateErrorCode(int ignored, int code);
    int Trigger(int ud);
    int Write(int ud, String text, int count);
    int WriteBinaryByte(int ud, byte[] data);
    int WriteBinaryChar(int ud, char[] data);
    int WriteBinaryShort(int ud, short[] data);
    int WriteBinaryInt(int ud, int[] data);
    int WriteBinaryFloat(int ud, float[] data);
    int WriteBinaryDouble(int ud, double[] data);
    int WriteBinaryByteAsync(Object target, int ud, byte[] data);
}
