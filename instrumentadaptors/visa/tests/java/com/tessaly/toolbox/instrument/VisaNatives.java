package com.tessaly.toolbox.instrument;

/** The natives every vendor VISA adaptor implements, so one test runs over each build. */
public interface VisaNatives {
    int[] Create(Object target, String resource);
    int Close(int session, int rm);
    int EnableAction(int ignored, int session, int action, int state);
    int Clear(int session);
    String[] Find(String expression);
    String[] FindGPIB();
    String[] FindGPIBVXI();
    String[] FindSerial();
    String[] FindVXI();
    int Get(int session, int property);
    String[] GetAliasInfo(String resource);
    int GetVendor();
    Object HardwareInfo(int ignored, int type);
    Object[] Read(int session, int count);
    Object[] ReadBinary(int session, int count, int typeCode);
    int ReadBinaryByteAsync(int session, int count);
    byte[] GetAsyncReadData(int session, int count);
    int StopAsync(int session, int job);
    int Write(int session, String text, int count);
    int WriteBinaryByte(int session, byte[] data);
    int WriteBinaryChar(int session, char[] data);
    int WriteBinaryShort(int session, short[] data);
    int WriteBinaryInt(int session, int[] data);
    int WriteBinaryFloat(int session, float[] data);
    int WriteBinaryDouble(int session, double[] data);
    int WriteBinaryByteAsync(int session, byte[] data);
    int SPoll(int session);
    int Set(int session, int property, int value);
    int Trigger(int session);
    String TranslateErrorCode(int session, int status);
    long MapAddress(int session, int space, long offset, int size);
    int UnMapAddress(int session);
    Object[] MemRead(int session, int space, long offset, int count, int width);
    int MemWriteByte(int session, int space, byte[] data, long offset);
    int MemWriteShort(int session, int space, short[] data, long offset);
    int MemWriteInt(int session, int space, int[] data, long offset);
    Object MemoryPeek(int session, int width, long address, long index);
    void MemoryPokeByte(int session, long address, long offset, byte value);
    void MemoryPokeShort(int session, long address, long offset, short value);
    void MemoryPokeInt(int session, long address, long offset, int value);
}
