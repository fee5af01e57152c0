package com.tessaly.toolbox.instrument;

import java.lang.ref.WeakReference;
import java.nio.charset.StandardCharsets;
import java.util.List;

/** End-to-end checks of the simulated back ends. Argument: GPIB or VISA. */
public final class SimulatedBackEndTest {
    private final Check check = new Check();

    public static void main(String[] args) {
        final SimulatedBackEndTest t = new SimulatedBackEndTest();
        final boolean gpib = args.length == 0 || args[0].equals("GPIB");
        System.exit(gpib ? t.runGpib() : t.runVisa());
    }

    static boolean collected(WeakReference<?> weak) throws InterruptedException {
        for (int i = 0; i < 500 && weak.get() != null; i++) {
            System.gc();
            Thread.sleep(20);
        }
        return weak.get() == null;
    }

    // ---- GpibTEST ----

    private final GpibTEST gpib = new GpibTEST();

    private int runGpib() {
        check.test("TimeoutTable", this::gpibTimeouts);
        check.test("EchoOfIdn", this::gpibEcho);
        check.test("BinaryCountsBytes", this::gpibBinary);
        check.test("CountsAndMissingBuffer", this::gpibCounts);
        check.test("AsyncCompletesBeforeReturn", this::gpibAsync);
        check.test("FixedAnswersAndTexts", this::gpibFixed);
        return check.finish();
    }

    private void gpibTimeouts() {
        check.equal("before any set", 0.0, gpib.GetDouble(0, 5));
        check.equal("2.5 s", 3, gpib.SetDouble(0, 5, 2.5));
        check.equal("stored", 3.0, gpib.GetDouble(0, 5));
        check.equal("50 s", 100, gpib.SetDouble(0, 5, 50));
        check.equal("1000 s", 1000, gpib.SetDouble(0, 5, 1000));
        check.equal("too long", -100, gpib.SetDouble(0, 5, 1000.5));
        check.equal("not a number", -100, gpib.SetDouble(0, 5, Double.NaN));
        check.equal("kept", 1000.0, gpib.GetDouble(0, 5));
        check.equal("other property", 10, gpib.SetDouble(0, 4, 1));
        check.equal("other get", -1.0, gpib.GetDouble(0, 4));
    }

    private void gpibEcho() {
        check.equal("missing board", 0, gpib.Create(3, 1, 0, 10.0, 1, 0));
        check.equal("create", 1, gpib.Create(0, 1, 0, 10.0, 1, 0));
        check.equal("write", 5, gpib.Write(0, "*IDN?", 5));
        check.equal("echo", new Object[] {"*IDN?", 1}, gpib.Read(0, 100));
        check.equal("no data", new Object[] {-2}, gpib.Read(0, 100));
        gpib.WriteBinaryByte(0, new byte[] {'A', 'B', 0, 'C', (byte) 0xE9});
        check.equal("text ends at zero", new Object[] {"AB", 1}, gpib.Read(0, 10));
        check.equal("taken with it", new Object[] {-2}, gpib.Read(0, 10));
        gpib.WriteBinaryByte(0, new byte[] {'x', (byte) 0xE9});
        check.equal("latin-1", new Object[] {"x\u00e9", 1}, gpib.Read(0, 10));
        gpib.Write(0, "abcdef", 6);
        check.equal("part", new Object[] {"abc", 1}, gpib.Read(0, 3));
        check.equal("rest moved to front", new Object[] {"def", 1}, gpib.Read(0, 3));
        gpib.Write(0, "abc", 3);
        check.equal("clear", 1, gpib.Clear(0));
        check.equal("cleared", new Object[] {-2}, gpib.Read(0, 10));
        check.equal("grows again", 3, gpib.Write(0, "xyz", 3));
        check.equal("after clear", new Object[] {"xyz", 1}, gpib.Read(0, 10));
        check.equal("close", 1, gpib.Close(0));
    }

    private void gpibBinary() {
        gpib.Create(0, 1, 0, 10.0, 1, 0);
        check.equal("two doubles", 16, gpib.WriteBinaryDouble(0, new double[] {1.25, -3.5}));
        check.equal("first", new Object[] {new double[] {1.25}, 8, 1}, gpib.ReadBinary(0, 1, 4));
        check.equal("eight left", new Object[] {new double[] {-3.5}, 8, 1}, gpib.ReadBinary(0, 1, 4));
        check.equal("three chars", 6, gpib.WriteBinaryChar(0, new char[] {'a', 'b', '\u20ac'}));
        check.equal("six bytes", new Object[] {new byte[] {'a', 0, 'b', 0, (byte) 0xAC, 0x20, 0}, 6, 1},
                gpib.ReadBinary(0, 7, 0));
        check.equal("shorts", 4, gpib.WriteBinaryShort(0, new short[] {1, 2}));
        check.equal("ints", 4, gpib.WriteBinaryInt(0, new int[] {3}));
        check.equal("floats", 4, gpib.WriteBinaryFloat(0, new float[] {1f}));
        check.equal("type code 6", new Object[] {null, 0, 0}, gpib.ReadBinary(0, 1, 6));
        check.equal("shorts back", new Object[] {new short[] {1, 2}, 4, 1}, gpib.ReadBinary(0, 2, 1));
        gpib.Close(0);
    }

    private void gpibCounts() {
        gpib.Create(0, 1, 0, 10.0, 1, 0);
        check.equal("count beyond text", -4, gpib.Write(0, "abc", 4));
        check.equal("negative count", -4, gpib.Write(0, "abc", -1));
        check.equal("null array", -4, gpib.WriteBinaryInt(0, null));
        check.equal("negative read", new Object[] {-2}, gpib.Read(0, -1));
        gpib.Close(0);
        check.equal("write after close", 0, gpib.Write(0, "abc", 3));
        check.equal("binary after close", 0, gpib.WriteBinaryByte(0, new byte[] {1}));
        check.equal("read after close", new Object[] {-2}, gpib.Read(0, 10));
        check.equal("binary read after close", new Object[] {new byte[] {0}, 0, 1}, gpib.ReadBinary(0, 1, 0));
    }

    private void gpibAsync() throws InterruptedException {
        gpib.Create(0, 1, 0, 10.0, 1, 0);
        final AsyncRecorder empty = new AsyncRecorder();
        check.equal("start", 1, gpib.ReadBinaryByteAsync(empty, 0, 10));
        check.equal("no text, no bytes", List.of(1, 0), empty.await(0, 0));
        final AsyncRecorder rec = new AsyncRecorder();
        gpib.Write(0, "abc", 3);
        check.equal("start", 1, gpib.ReadBinaryByteAsync(rec, 0, 10));
        check.equal("before return, on this thread", List.of(0, 3), rec.await(0, 0));
        check.isTrue("thread", rec.lastThread() == Thread.currentThread());
        check.equal("fetch", new byte[] {'a', 'b', 'c'}, gpib.GetAsyncReadData(0, 3));
        check.equal("with the closing zero", new byte[] {'a', 'b', 'c', 0, 0, 0, 0, 0, 0, 0, 0},
                gpib.GetAsyncReadData(0, 11));
        check.equal("beyond the buffer", null, gpib.GetAsyncReadData(0, 12));
        final AsyncRecorder ignored = new AsyncRecorder();
        check.equal("write", 1, gpib.WriteBinaryByteAsync(ignored, 0, "hi".getBytes(StandardCharsets.US_ASCII)));
        check.equal("reported to the caller object", List.of(2, 0), gpib.actions);
        check.equal("not to the target", 0, ignored.await(0, 0).size());
        check.equal("written", new Object[] {"hi", 1}, gpib.Read(0, 10));
        gpib.Close(0);
    }

    private void gpibFixed() {
        check.equal("find", new Object[] {0, 4, "Lecroy 9450 Oscilloscope"}, gpib.Find());
        check.equal("boards", new int[] {0}, gpib.FindBoards());
        check.equal("scan", new Object[] {0, 1, "Lecroy 9450 Oscilloscope"}, gpib.FindInstruments(null, null));
        check.equal("hw 3", "", gpib.HwInfo(3));
        check.equal("hw 4", "Test GPIB Driver", gpib.HwInfo(4));
        check.equal("hw other", "TEST-488", gpib.HwInfo(0));
        check.equal("lines", 1, gpib.Lines(0, 0, 3));
        check.equal("ppoll", 0, gpib.PPoll(0, 0));
        check.equal("spoll", 63, gpib.SPoll(0));
        check.equal("trigger", 1, gpib.Trigger(0));
        check.equal("stop", 1, gpib.StopAsync(0));
        final Object[][] texts = {
            {0, "TEST: The specified board is not installed or configured properly."},
            {-1, "TEST: Unexpected property for GET native method."},
            {-2, "TEST: Timeout error while waiting for data from the gpib board."},
            {-100, "TEST: The maximum Timeout is 1000 seconds."},
            {-7, "TEST: A gpib error occurred."}};
        for (Object[] t : texts) check.equal("text " + t[0], t[1], gpib.TranslateErrorCode(0, (Integer) t[0]));
    }

    // ---- VisaTEST ----

    private final VisaTEST visa = new VisaTEST();

    private int runVisa() {
        check.test("StoredValues", this::visaStored);
        check.test("CreateRefusals", this::visaCreate);
        check.test("EchoAndAsync", this::visaEcho);
        check.test("TargetReleasedAtCloseAndNextCreate", this::visaTarget);
        check.test("FixedAnswersAndTexts", this::visaFixed);
        return check.finish();
    }

    private void visaStored() {
        visa.Create(new AsyncRecorder(), "GPIB0::1::INSTR");
        check.equal("timeout", 10000, visa.Get(1, 8));
        check.equal("second", 10000, visa.Get(1, 104));
        check.equal("set", 1, visa.Set(1, 8, 500));
        check.equal("set second", 1, visa.Set(1, 203, 7));
        check.equal("other set", 1, visa.Set(1, 3, 9));
        check.equal("timeout now", 500, visa.Get(1, 8));
        check.equal("second now", 7, visa.Get(1, 104));
        check.equal("other", 1, visa.Get(1, 3));
        visa.Write(1, "abcde", 5);
        check.equal("length", 5, visa.Get(1, 13));
        visa.Close(1, 1);
    }

    private void visaCreate() {
        final SerialVisa serial = new SerialVisa();
        check.equal("3 refused", null, visa.Create(new AsyncRecorder(), "GPIB0::3::INSTR"));
        check.equal("d refused", null, visa.Create(new AsyncRecorder(), "TCPIP0::dev::INSTR"));
        check.equal("serial", new int[] {1, 1}, visa.Create(serial, "ASRL1::INSTR"));
        check.equal("serial target, gpib name", null, visa.Create(serial, "GPIB0::1::INSTR"));
        check.equal("gpib", new int[] {1, 1}, visa.Create(new AsyncRecorder(), "GPIB0::1::INSTR"));
        check.equal("null name", null, visa.Create(null, null));
        visa.Close(1, 1);
    }

    private void visaEcho() throws InterruptedException {
        final AsyncRecorder rec = new AsyncRecorder();
        visa.Create(rec, "GPIB0::1::INSTR");
        check.equal("write", 5, visa.Write(1, "*IDN?", 5));
        check.equal("echo", new Object[] {"*IDN?", 1}, visa.Read(1, 100));
        check.equal("no data", new Object[] {-2}, visa.Read(1, 100));
        check.equal("doubles", 16, visa.WriteBinaryDouble(1, new double[] {1.0, 2.0}));
        check.equal("one", new Object[] {new double[] {1.0}, 8, 1}, visa.ReadBinary(1, 1, 4));
        check.equal("clear", 1, visa.Clear(1));
        visa.Write(1, "hey", 3);
        check.equal("async read", 1, visa.ReadBinaryByteAsync(1, 4));
        check.equal("async write", 1, visa.WriteBinaryByteAsync(1, new byte[] {'o', 'k'}));
        check.equal("stored target hears both", List.of(0, 3, 2, 0), rec.await(0, 0));
        check.equal("fetch", new byte[] {'h', 'e', 'y'}, visa.GetAsyncReadData(1, 3));
        check.equal("beyond", null, visa.GetAsyncReadData(1, 6));
        check.equal("written", new Object[] {"ok", 1}, visa.Read(1, 10));
        check.equal("count beyond text", -4, visa.Write(1, "ab", 3));
        visa.Close(1, 1);
        check.equal("no buffer after close", new Object[] {-2}, visa.Read(1, 10));
    }

    private void visaTarget() throws InterruptedException {
        AsyncRecorder first = new AsyncRecorder();
        final WeakReference<AsyncRecorder> weakFirst = new WeakReference<>(first);
        visa.Create(first, "GPIB0::1::INSTR");
        first = null;
        visa.Create(new AsyncRecorder(), "GPIB0::1::INSTR");
        check.isTrue("replaced target let go", collected(weakFirst));
        AsyncRecorder last = new AsyncRecorder();
        final WeakReference<AsyncRecorder> weakLast = new WeakReference<>(last);
        visa.Create(last, "GPIB0::1::INSTR");
        last = null;
        visa.Close(1, 1);
        check.isTrue("closed target let go", collected(weakLast));
    }

    private void visaFixed() {
        check.equal("find", new String[] {"ASRL1::INSTR", "GPIB0::1::INSTR", "VXI0::8::INSTR", "PXI0::8::INSTR",
                "GPIB-VXI0::16::INSTR", "TCPIP0::localhost::hislip0,4881::INSTR"}, visa.Find());
        check.equal("gpib", new String[] {"GPIB0::1::INSTR"}, visa.FindGPIB());
        check.equal("gpib-vxi", new String[] {"GPIB-VXI0::VXI_1::INSTR"}, visa.FindGPIBVXI());
        check.equal("pxi", new String[] {"PXI0::PXI_1::INSTR"}, visa.FindPXI());
        check.equal("serial", new String[] {"ASRL1::INSTR"}, visa.FindSerial());
        check.equal("vxi", new String[] {"VXI0::VXI_1::INSTR"}, visa.FindVXI());
        check.equal("generic", new String[] {"TCPIP0::localhost::7::SOCKET"}, visa.FindGeneric());
        check.equal("socket", new String[] {"SOCKET", "TCPIP0::localhost::7::SOCKET", ""},
                visa.GetAliasInfo("TCPIP0::localhost::7::SOCKET"));
        check.equal("instr", new String[] {"INSTR", "scope", ""}, visa.GetAliasInfo("scope"));
        check.equal("vendor", 1, visa.GetVendor());
        check.equal("hw 3", "", visa.HardwareInfo(0, 3));
        check.equal("hw 5", 0x100100, visa.HardwareInfo(0, 5));
        check.equal("hw other", "Test VISA Driver", visa.HardwareInfo(0, 0));
        check.equal("map", 16L, visa.MapAddress(1, 1, 0, 8));
        check.equal("unmap", 1, visa.UnMapAddress(1));
        check.equal("enable", 1, visa.EnableAction(0, 1, 204, 1));
        check.equal("trigger", 1, visa.Trigger(1));
        check.equal("spoll", 63, visa.SPoll(1));
        check.equal("mem read", new Object[] {new short[3], null}, visa.MemRead(1, 1, 0, 3, 1));
        check.equal("mem read width 5", new Object[] {null, null}, visa.MemRead(1, 1, 0, 3, 5));
        check.equal("mem write", 1, visa.MemWriteInt(1, 1, new int[] {1}, 0));
        check.equal("peek", new int[1], visa.MemoryPeek(1, 2, 0, 0));
        check.equal("peek width 7", null, visa.MemoryPeek(1, 7, 0, 0));
        visa.MemoryPokeInt(1, 0, 0, 5);
        check.equal("stop", 0, visa.StopAsync(1, 1));
        final Object[][] texts = {
            {0, "TEST: The specified board is not installed or configured properly."},
            {-1, "TEST: Unexpected property for GET native method."},
            {-2, "TEST: Timeout error while waiting for data from the hardware."},
            {-100, "TEST: The maximum Timeout is 1000 seconds."},
            {5, "TEST: A visa error occurred."}};
        for (Object[] t : texts) check.equal("text " + t[0], t[1], visa.TranslateErrorCode(0, (Integer) t[0]));
    }
}
